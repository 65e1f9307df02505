#pragma once
// The scene values of the settings screen: the header with its back button, the sound,
// notification and reduced-motion switches, the score, the sign-in buttons and the sign-out button
// with the signed-in name and e-mail address, the page links, share and contact, the share notice
// and the dark overlay; the segues to and from the pack list.
namespace Platform {
class GameObject;
class Scene;
class Text;
}  // namespace Platform
namespace QuizView {
class QuizPacksView;
class SettingsView;
}  // namespace QuizView

namespace App {

class SettingsScene {
  public:
    SettingsScene() = delete;

    struct Parts {
        QuizView::SettingsView* view = nullptr;
        // The signed-in name, also the Facebook controller's label.
        Platform::Text* profileName = nullptr;
        // Where the sign-in sheet is laid over the screen.
        Platform::GameObject* safeArea = nullptr;
    };

    // As the last child of `parent` (the storyboard), drawn at camera `depth`, with the segues
    // between it and `packList`. Call inside a Scene::BuildScope.
    static Parts Build(Platform::Scene& scene, Platform::GameObject* parent, float depth,
                       QuizView::QuizPacksView& packList);
};

}  // namespace App
