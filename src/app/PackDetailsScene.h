#pragma once
// The scene values of the pack detail screen: a card over a dark veil with the pack's thumbnail,
// its name, its other name in letter boxes, the description, question count and price, the
// unlock-and-play button and the back button; and the segues that present it over the pack list,
// take it away and lead on to the game screen.
namespace Platform {
class GameObject;
class Scene;
}  // namespace Platform
namespace QuizView {
class PackDetailsView;
}
namespace UIToolkit::UI {
class UIView;
}

namespace App {

class PackDetailsScene {
  public:
    PackDetailsScene() = delete;

    // As the last child of `parent` (the storyboard), drawn at camera `depth`; presented over
    // `packList`, leading to `game`. Call inside a Scene::BuildScope.
    static QuizView::PackDetailsView& Build(Platform::Scene& scene, Platform::GameObject* parent,
                                            float depth, UIToolkit::UI::UIView& packList,
                                            UIToolkit::UI::UIView& game);
};

}  // namespace App
