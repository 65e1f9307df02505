#pragma once
// The scene values of the daily reward pop-up: seven day cells (four over three) with their
// amounts, collected marks and coin pictures, the collect button, ten flying coins aimed at the
// pack list's coin counter, and the segues that present it over the pack list and close it.
// Also creates the streak's controller.
namespace Platform {
class GameObject;
class Scene;
}  // namespace Platform
namespace QuizView {
class DailyRewardView;
class QuizPacksView;
}  // namespace QuizView

namespace App {

class DailyRewardScene {
  public:
    DailyRewardScene() = delete;

    static constexpr int CoinCount = 10;
    static constexpr int DefaultAmounts[7] = {10, 15, 20, 25, 30, 40, 50};

    // As the last child of `parent` (the storyboard), drawn at camera `depth`, presented over
    // `packList`; the coins fly to `coinCounter`. Call inside a Scene::BuildScope.
    static QuizView::DailyRewardView& Build(Platform::Scene& scene, Platform::GameObject* parent,
                                            float depth, QuizView::QuizPacksView& packList,
                                            Platform::GameObject* coinCounter);
};

}  // namespace App
