#pragma once
// The local push-messaging service: it delivers this installation's registration token a set time
// after it starts, and carries the messages that tests (or a developer tool) inject. Delivery runs
// on the frame loop, the way the real service hands its notifications to the main thread.
#include <string>

#include "engage/PushMessage.h"
#include "platform/loop/Event.h"

class MessagingService {
  public:
    MessagingService() = delete;

    static Platform::Event<const std::string&> TokenReceived;
    static Platform::Event<const PushMessage&> MessageReceived;

    // Seconds from Start() to the token's delivery; 2 s unless set.
    static double tokenDelay;
    // The token delivered; empty (the default) makes one from the device identifier.
    static std::string token;

    // Schedules the token's delivery on the current loop; a second call before delivery does
    // nothing more.
    static void Start();
    static bool started();
    // Delivers a message to the subscribers at once.
    static void InjectMessage(const PushMessage& message);
    // The token this installation receives.
    static std::string DeviceToken();
};
