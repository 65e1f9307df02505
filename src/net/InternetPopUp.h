#pragma once
// The connection notice shown when the device must register but is offline. Its close button
// only works once the connection is back, and then starts the user check again.
#include "platform/Behaviour.h"

namespace Platform {
class Button;
class GameObject;
}  // namespace Platform

class InternetPopUp : public Platform::Behaviour {
  public:
    // The one notice of the scene, set when it is created; not owned.
    static InternetPopUp* instance;

    // Scene values: the notice's panel (this object when not set) and its close button, whose
    // click is wired to ClosePopUp when the notice is created.
    Platform::GameObject* notice = nullptr;
    Platform::Button* closeButton = nullptr;

    // Registers the notice and hides it.
    void Awake() override;
    void OnDestroy() override;

    void EnableLoading(bool value);
    bool IsShown() const;
    // While offline: nothing, the notice stays. Online: hides it and runs the user check, which
    // registers the device a second later.
    void ClosePopUp();

  private:
    Platform::GameObject& Notice() const;
    static void Reset();
    static const bool registered;
};
