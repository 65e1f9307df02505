#pragma once
// Keeps the device's push token, which the registration sends to the game's server, and notes the
// messages that arrive. Showing a message while the game is in the background is the service's
// work.
#include <string>

#include "engage/PushMessage.h"
#include "platform/loop/Event.h"
#include "platform/scene/Behaviour.h"

class PushNotification : public Platform::Behaviour {
  public:
    PushNotification() = default;
    PushNotification(const PushNotification&) = delete;
    ~PushNotification() override;

    // "QWE789" until the service delivers a token; held in memory only.
    static std::string pushToken;

    void Start() override;
    void OnDestroy() override;

    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const PushMessage& message);

  private:
    void Unsubscribe();

    Platform::Event<const std::string&>::Handle tokenHandle_ = 0;
    Platform::Event<const PushMessage&>::Handle messageHandle_ = 0;
};
