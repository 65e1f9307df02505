/*
 * Stands in for push messaging with two static events. Start schedules one token delivery on the
 * frame loop, while InjectMessage calls the message subscribers directly.
 */
#include "engage/MessagingService.h"

#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/sdk/Device.h"

Platform::Event<const std::string&> MessagingService::TokenReceived;
Platform::Event<const PushMessage&> MessagingService::MessageReceived;
double MessagingService::tokenDelay = 2.0;
std::string MessagingService::token;

namespace {

bool isStarted = false;
// The owner of the delivery call: the service has no object of its own.
const char deliveryOwner = 0;

void Reset() {
    MessagingService::TokenReceived.Clear();
    MessagingService::MessageReceived.Clear();
    MessagingService::tokenDelay = 2.0;
    MessagingService::token.clear();
    // Without a start there is no call to cancel, and CancelInvoke needs a current loop, which may
    // be gone by now.
    if (isStarted && Platform::Loop::HasCurrent()) Platform::CancelInvoke(&deliveryOwner);
    isStarted = false;
}

const Platform::StaticState::Reset registered{&Reset};

}  // namespace

void MessagingService::Start() {
    if (isStarted) return;
    isStarted = true;
    // The token is worked out on delivery, so one set after Start() still counts; the delay is
    // fixed here.
    Platform::Invoke(&deliveryOwner, "DeliverToken", tokenDelay,
                     [] { TokenReceived.Invoke(DeviceToken()); });
}

bool MessagingService::started() {
    return isStarted;
}

void MessagingService::InjectMessage(const PushMessage& message) {
    MessageReceived.Invoke(message);
}

std::string MessagingService::DeviceToken() {
    if (!token.empty()) return token;
    return "local:" + Platform::Device::UniqueIdentifier();
}
