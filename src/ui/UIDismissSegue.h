#pragma once
// Marks a dismissing segue in the scene. It has no behaviour and nothing reads it.
#include "platform/scene/Behaviour.h"

namespace UIToolkit::UI {

class UIDismissSegue : public Platform::Behaviour {
  public:
    void Start() override;
    void Update() override;
};

}  // namespace UIToolkit::UI
