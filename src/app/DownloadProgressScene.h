#pragma once
// The download overlay's layout: a card with a title, the percent and a progress bar over a veil
// that swallows taps on the screens below, faded in and out by its two segues. Built under the
// storyboard like every view; it starts hidden with the others.
namespace Platform {
class GameObject;
class Scene;
}  // namespace Platform

namespace QuizView {
class DownloadProgressView;
}

namespace App {

class DownloadProgressScene {
  public:
    // Above the screens, below the dialog (which tells of a failed download once it is hidden).
    static constexpr float Depth = 40;
    static constexpr float FadeSeconds = 0.3f;

    static QuizView::DownloadProgressView& Build(Platform::Scene& scene,
                                                 Platform::GameObject& storyboard);
};

}  // namespace App
