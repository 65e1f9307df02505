#pragma once
// The holder of every view of the scene (all of them are its descendants). On the first frame it
// hides every view, shows the initial one and holds input back for three frames, so a tap that
// arrives while the first screen settles reaches nothing. It keeps no current view: which views
// are visible is exactly which have their camera and canvases on.
#include <vector>

#include "platform/audio/SoundClip.h"
#include "platform/loop/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Vec2.h"

namespace UIToolkit::UI {

class UIView;

class UIStoryboard : public Platform::Behaviour {
  public:
    UIView* initialView = nullptr;
    Platform::Vec2 screenResolution{2048, 1536};
    bool isFirstScene = false;
    Platform::SoundClip clickFX;

    // A new list on every call: every UIView among the descendants, in hierarchy order.
    std::vector<UIView*> Views() const;
    void SetResolution(float width, float height);

    void Awake() override;
    void Start() override;

  private:
    Platform::Routine RefreshInput();
};

}  // namespace UIToolkit::UI
