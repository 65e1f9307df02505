#pragma once
// The Google side of the social sign-in: sign-in (shown or silent), sign-out and disconnect, with
// the last status lines on a label. The SDK is a scene value behind GoogleSignInManager::Sdk; its
// results are handled on the frame loop.
#include <deque>
#include <functional>
#include <string>

#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class Text;
}

namespace QuizController {

class GoogleSignInManager : public Platform::Behaviour {
  public:
    struct Configuration {
        std::string WebClientId;
        bool RequestEmail = true;
        bool RequestIdToken = true;
        bool UseGameSignIn = false;
    };
    struct SignInResult {
        enum class Status { Failed, Cancelled, SignedIn };
        Status status = Status::Failed;
        // Failed: the sign-in status code's name and the inner failure's message, when there is
        // an inner failure; otherwise the failure's own text.
        std::string statusCode;
        bool hasInnerFailure = false;
        std::string innerMessage;
        std::string failureText;
        // Signed in.
        std::string userId;
        std::string displayName;
        std::string email;
        std::string idToken;
    };
    // What the game uses of the Google sign-in SDK. Every result callback runs on the frame loop.
    class Sdk {
      public:
        virtual ~Sdk() = default;
        virtual void SetConfiguration(const Configuration& configuration) = 0;
        virtual void SignIn(std::function<void(const SignInResult&)> done) = 0;
        virtual void SignInSilently(std::function<void(const SignInResult&)> done) = 0;
        virtual void SignOut() = 0;
        virtual void Disconnect() = 0;
    };

    static GoogleSignInManager* instance;
    static constexpr std::size_t MaxStatusLines = 5;

    // Scene values. sdk is not owned and must outlive this manager.
    Sdk* sdk = nullptr;
    std::string webClientId = "<web client id>";
    Platform::Text* statusText = nullptr;

    Configuration configuration;
    std::function<void(bool)> loginSucess;
    std::function<void()> logoutSuccess;
    std::deque<std::string> messages;

    void Awake() override;
    void OnDestroy() override;

    void OnSignIn(std::function<void(bool)> action);
    void OnSignInSilently(std::function<void(bool)> action);
    void OnSignOut(std::function<void()> action);
    void OnDisconnect();

    void AddStatusText(const std::string& text);
    void OnAuthenticationFinished(const SignInResult& result);

  private:
    void StartSignIn(std::function<void(bool)> action, bool silently);
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizController
