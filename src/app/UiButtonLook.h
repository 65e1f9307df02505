#pragma once
// Shows whether a button takes taps: its pictures keep their colours while it is interactable and
// turn grey while it is not, so a button that does nothing never looks live.
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Colour.h"

namespace Platform {
class Button;
class Image;
}  // namespace Platform

namespace App {

class UiButtonLook : public Platform::Behaviour {
  public:
    struct Part {
        Platform::Image* image = nullptr;
        Platform::Colour live;
        Platform::Colour dead;
    };

    Platform::Button* button = nullptr;
    std::vector<Part> parts;

    void Update() override;
};

}  // namespace App
