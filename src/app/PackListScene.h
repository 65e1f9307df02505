#pragma once
// The scene values of the pack list: its view with the header (title and coin balance, the
// settings, store and rate buttons hidden until their screens exist), the three sections in one
// scrolling column, the tile template, the tutorial's hint step and the dark overlay; and the
// catalogue controller wired to the template and the sections.
namespace Platform {
class GameObject;
class Scene;
class ScrollView;
}  // namespace Platform
namespace QuizController {
class QuizPacksController;
}
namespace QuizView {
class QuizPacksView;
}

namespace App {

class PackListScene {
  public:
    PackListScene() = delete;

    // Tiles of a section: three to a row.
    static constexpr int Columns = 3;
    static constexpr float TileWidth = 440;
    static constexpr float TileHeight = 540;
    static constexpr float TileGap = 40;

    struct Parts {
        Platform::GameObject* view = nullptr;
        QuizView::QuizPacksView* packsView = nullptr;
        QuizController::QuizPacksController* controller = nullptr;
        Platform::ScrollView* scroll = nullptr;
    };

    // As the last child of `parent` (the storyboard), drawn at camera `depth`. Call inside a
    // Scene::BuildScope.
    static Parts Build(Platform::Scene& scene, Platform::GameObject* parent, float depth);
};

}  // namespace App
