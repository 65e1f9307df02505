#pragma once
// The tutorial's content: the holder with the header it shows and its three questions, read
// from the assets (tutorial/tutorial.json and its pictures).
namespace Platform {
class GameObject;
}
namespace QuizView {
class TutorialManager;
}

namespace App {

class TutorialScene {
  public:
    TutorialScene() = delete;

    // The holder on a child of `parent`. Without the tutorial's assets it holds no question (and
    // the play flow logs that it has none to show). Call inside a Scene::BuildScope.
    static QuizView::TutorialManager& Build(Platform::GameObject& parent);
};

}  // namespace App
