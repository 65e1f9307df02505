#pragma once
// The dialog's layout: a rounded card with the message and one or two buttons (cancel on the left,
// action on the right; a lone action button sits centred) over a dark overlay that swallows taps
// on the screen below. Also points the dialog's tap sound at the audio controller.
namespace Platform {
class GameObject;
class Scene;
}  // namespace Platform

namespace QuizView {
class ModalView;
}

namespace App {

class ModalScene {
  public:
    // Above every screen; each opening raises it one more (present on top of itself), which
    // never lifts it over the connection notice or the busy indicator: they draw on higher
    // camera layers.
    static constexpr float Depth = 50;

    static QuizView::ModalView& Build(Platform::Scene& scene, Platform::GameObject& storyboard);
};

}  // namespace App
