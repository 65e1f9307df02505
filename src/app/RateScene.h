#pragma once
// The scene values of the two rate prompts: the review overlay laid over the pack list, with its
// review panel and the three panels it shares with the rate screen, and the rate screen itself,
// a view over the pack list brought on by the list's rate button or by the score.
namespace Platform {
class Scene;
class GameObject;
}  // namespace Platform
namespace QuizView {
class QuizPacksView;
}
class RateAppPopUp;
class ReviewAndRatePopUp;

namespace App {

class RateScene {
  public:
    RateScene() = delete;

    struct Parts {
        ReviewAndRatePopUp* review = nullptr;
        RateAppPopUp* rate = nullptr;
    };

    // The rate screen as the last child of `parent` (the storyboard) at camera `depth`, the
    // review overlay inside the pack list; both wired to the pack list. Call inside a
    // Scene::BuildScope.
    static Parts Build(Platform::Scene& scene, Platform::GameObject* parent, float depth,
                       QuizView::QuizPacksView& packList);
};

}  // namespace App
