#pragma once
// The scene values of the sign-in sheet: a veil over the settings screen, a card with the title,
// the kind, the name (creating an account only), e-mail and password fields, the message line and
// the Sign in / Create account / Cancel buttons.
namespace Platform {
class GameObject;
class Scene;
}  // namespace Platform
namespace QuizController {
class SignInSheet;
}

namespace App {

class SignInSheetScene {
  public:
    SignInSheetScene() = delete;

    // As the last child of `parent` (the settings screen's safe area), with its SignInSheet on a
    // top-level object. Call inside a Scene::BuildScope.
    static QuizController::SignInSheet& Build(Platform::Scene& scene, Platform::GameObject& parent);
};

}  // namespace App
