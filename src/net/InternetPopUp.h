#pragma once
// The connection notice shown when the device must register but is offline. Its close button
// only works once the connection is back, and then starts the user check again. It says what
// stands in the way: the machine's network being down ("You're offline"), or, with the network
// up or the server on this machine, the server not answering, named by its address.
#include <functional>
#include <string>
#include <string_view>

#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class Button;
class GameObject;
class Text;
}  // namespace Platform

class InternetPopUp : public Platform::Behaviour {
  public:
    // The one notice of the scene, set when it is created; not owned.
    static InternetPopUp* instance;

    // Scene values: the notice's panel (this object when not set) and its close button, whose
    // click is wired to ClosePopUp when the notice is created.
    Platform::GameObject* notice = nullptr;
    Platform::Button* closeButton = nullptr;
    // The notice's title and message, which it fills when shown; either may be unset.
    Platform::Text* title = nullptr;
    Platform::Text* message = nullptr;

    static constexpr std::string_view OfflineTitle = "You're offline";
    static constexpr std::string_view OfflineMessage =
        "Marlowen needs the internet once to set up your game. Connect, then tap Try again.";
    static constexpr std::string_view UnreachableTitle = "Server not answering";
    // The message is this, the server's host and port, then UnreachableMessageEnd.
    static constexpr std::string_view UnreachableMessageStart = "Can't reach the game server at ";
    static constexpr std::string_view UnreachableMessageEnd =
        ". Check that it runs and that its address is right, then tap Try again.";

    // Whether the network that leads to the server is up: always for a server on this machine,
    // else while an interface other than loopback is (Platform::NetworkLink). Tests replace it.
    static std::function<bool()> networkUp;
    // The message for a server that does not answer at serverBaseUrl.
    static std::string UnreachableMessage(const std::string& serverBaseUrl);

    // Registers the notice and hides it.
    void Awake() override;
    void OnDestroy() override;

    // Shown: with the texts of what stands in the way now.
    void EnableLoading(bool value);
    bool IsShown() const;
    // While offline: nothing, the notice stays. Online: hides it and runs the user check, which
    // registers the device a second later.
    void ClosePopUp();

  private:
    Platform::GameObject& Notice() const;
    void SayWhy();
    static void Reset();
    static const Platform::StaticState::Reset registered;
};
