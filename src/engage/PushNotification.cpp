/*
 * Subscribes to the messaging service's static events in Start, keeps the latest token in a static
 * string and logs the sender of a message. The handlers capture this, so both must be removed
 * before the object goes; OnDestroy and the destructor share Unsubscribe for that.
 */
#include "engage/PushNotification.h"

#include "engage/MessagingService.h"
#include "platform/loop/Log.h"
#include "platform/loop/StaticState.h"

std::string PushNotification::pushToken = "QWE789";

namespace {
const Platform::StaticState::Reset registered{[] { PushNotification::pushToken = "QWE789"; }};
}  // namespace

PushNotification::~PushNotification() {
    Unsubscribe();
}

void PushNotification::Start() {
    tokenHandle_ = MessagingService::TokenReceived.Add(
        [this](const std::string& token) { OnTokenReceived(token); });
    messageHandle_ = MessagingService::MessageReceived.Add(
        [this](const PushMessage& message) { OnMessageReceived(message); });
}

void PushNotification::OnDestroy() {
    Unsubscribe();
}

void PushNotification::Unsubscribe() {
    // The service's events are static and outlive the scene.
    if (tokenHandle_) MessagingService::TokenReceived.Remove(tokenHandle_);
    if (messageHandle_) MessagingService::MessageReceived.Remove(messageHandle_);
    // Zeroed handles make a second call harmless: after OnDestroy the destructor finds both 0 and
    // removes nothing.
    tokenHandle_ = messageHandle_ = 0;
}

void PushNotification::OnTokenReceived(const std::string& token) {
    // The token identifies the device to the push service; it stays out of the log.
    Platform::Log::Info("Received Registration Token");
    pushToken = token;
}

void PushNotification::OnMessageReceived(const PushMessage& message) {
    Platform::Log::Info("Received a new message from: " + message.from);
}
