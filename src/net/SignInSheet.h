#pragma once
// The sign-in sheet the game draws over the settings screen where a phone would show Facebook's
// or Google's own: e-mail and password, a display name when creating an account, Sign in, Create
// account and Cancel. It talks to the identity provider (the `identityUrl` setting) and hands back
// one outcome per opening; a wrong password or an unreachable server is said on the sheet, which
// stays open until the player signs in or cancels.
#include <functional>
#include <string>

#include "platform/http/HttpClient.h"
#include "platform/loop/Routine.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class Button;
class GameObject;
class Text;
class TextField;
}  // namespace Platform

namespace QuizController {

class SignInSheet : public Platform::Behaviour {
  public:
    struct Outcome {
        enum class Kind { SignedIn, Cancelled };
        Kind kind = Kind::Cancelled;
        std::string socialId;
        std::string name;
        std::string email;
        std::string idToken;
        std::string refreshToken;
    };
    using Done = std::function<void(const Outcome&)>;

    static constexpr const char* SignInTitle = "Sign in";
    static constexpr const char* CreateTitle = "Create account";
    static constexpr const char* Unreachable = "The server could not be reached. Try again.";
    static constexpr const char* MissingFields = "Enter your e-mail address and password.";
    static constexpr const char* MissingName = "Enter the name other players will see.";

    // Scene values.
    Platform::GameObject* sheet = nullptr;  // shown while open
    Platform::Text* title = nullptr;
    Platform::Text* kindLabel = nullptr;  // "with Facebook" / "with Google"
    Platform::GameObject* nameRow = nullptr;
    Platform::TextField* nameField = nullptr;
    Platform::TextField* emailField = nullptr;
    Platform::TextField* passwordField = nullptr;
    Platform::Text* message = nullptr;
    Platform::Button* submitButton = nullptr;
    Platform::Text* submitLabel = nullptr;
    Platform::Text* switchLabel = nullptr;

    void Start() override;
    void OnDestroy() override;

    // Shows the sheet for a sign-in of `kind` ("facebook" or "google"); an opening still waiting
    // is answered Cancelled first.
    void Open(const std::string& kind, Done done);
    bool IsOpen() const;
    bool creating() const { return creating_; }

    void SubmitClickEvent();
    // Between signing in and creating an account.
    void SwitchClickEvent();
    void CancelClickEvent();

  private:
    Platform::Routine Send(Platform::HttpClient::Request request);
    void Close(const Outcome& outcome);
    void ShowMode();
    void Say(const std::string& text);
    // The provider's reason as the sheet says it: a capital first, a full stop last.
    static std::string Sentence(std::string text);

    std::string kind_;
    bool creating_ = false;
    bool sending_ = false;
    Done done_;
};

}  // namespace QuizController
