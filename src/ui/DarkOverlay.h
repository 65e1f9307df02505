#pragma once
// The dark overlay fade that the dialog and the screens listening to ActionEvents share: the
// overlay's alpha (its CanvasGroup's when it has one, so its children fade with it; else its
// image's) eases to 0.7 or to 0 with a cubic ease-in-out.
namespace Platform {
class GameObject;
}

namespace UIToolkit::UI {

class DarkOverlay {
  public:
    static constexpr float ShownAlpha = 0.7f;

    static void FadeIn(Platform::GameObject& overlay, float seconds);
    static void FadeOut(Platform::GameObject& overlay, float seconds);
};

}  // namespace UIToolkit::UI
