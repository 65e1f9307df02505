#pragma once
// Moves the splash on: `delay` seconds after the first frame it asks the loading view to perform
// its segue. Stands in until the catalogue's arrival is what ends the splash.
#include "platform/scene/Behaviour.h"

namespace UIToolkit::UI {
class LoadingView;
}

namespace App {

class UiSplashTrigger : public Platform::Behaviour {
  public:
    UIToolkit::UI::LoadingView* view = nullptr;
    float delay = 2;  // seconds

    void Start() override;
};

}  // namespace App
