#pragma once
// The scene values of the coin store: a card over a dark veil with the player's balance, the
// video offer with its amount and watch button, and the back button; the segues that present it
// over the pack list, the pack detail screen and the game screen, and the one that takes it away.
namespace Platform {
class GameObject;
class Scene;
}  // namespace Platform
namespace QuizView {
class BuyCoinsView;
class GameSceneView;
class PackDetailsView;
class QuizPacksView;
}  // namespace QuizView

namespace App {

class BuyCoinsScene {
  public:
    BuyCoinsScene() = delete;

    // As the last child of `parent` (the storyboard), drawn at camera `depth`. Call inside a
    // Scene::BuildScope.
    static QuizView::BuyCoinsView& Build(Platform::Scene& scene, Platform::GameObject* parent,
                                         float depth, QuizView::QuizPacksView& packList,
                                         QuizView::PackDetailsView& details,
                                         QuizView::GameSceneView& game);
};

}  // namespace App
