#pragma once
// The Facebook and Google sign-in SDKs of the desktop: both are the reference server's identity
// provider, reached through the game's sign-in sheet. A sign-in is remembered as the provider's
// refresh token, kept per kind in the data directory's file "sign-in" (readable by the user
// only, never a "*.json" that a sign-out or a social login deletes, never logged); the silent
// sign-in and the Facebook SDK's "logged in" come from it. Results reach the controllers on the
// frame loop.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "net/FBcontroller.h"
#include "net/GoogleSignInManager.h"
#include "net/SignInSheet.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Routine.h"
#include "platform/scene/Behaviour.h"

namespace QuizController {

class LocalSignIn : public Platform::Behaviour,
                    public FBcontroller::Sdk,
                    public GoogleSignInManager::Sdk {
  public:
    static constexpr const char* TokenFile = "sign-in";

    // Scene value.
    SignInSheet* sheet = nullptr;

    void OnDestroy() override;

    // Facebook.
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHide) override;
    void ActivateApp() override {}
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const LoginResult&)> result) override;
    bool IsLoggedIn() const override;
    void GraphRequest(const std::string& query, const std::string& method,
                      const std::map<std::string, std::string>& form,
                      std::function<void(const GraphResult&)> result) override;
    void LogOut() override;

    // Google.
    void SetConfiguration(const GoogleSignInManager::Configuration& configuration) override;
    void SignIn(std::function<void(const GoogleSignInManager::SignInResult&)> done) override;
    void SignInSilently(
        std::function<void(const GoogleSignInManager::SignInResult&)> done) override;
    void SignOut() override;
    void Disconnect() override;

    // The remembered refresh token of a kind, if any.
    static std::optional<std::string> StoredToken(const std::string& kind);

  private:
    struct Profile {
        std::string socialId, name, email, idToken;
    };
    static void Store(const std::string& kind, const std::string& refreshToken);
    static void Forget(const std::string& kind);
    void EndSession(const std::string& kind);
    Platform::Routine Refresh(std::string kind, std::string token,
                              std::function<void(const Profile*, const std::string&)> done);

    bool initialized_ = false;
    std::map<std::string, Profile> profiles_;  // by kind, this run's sign-ins
};

}  // namespace QuizController
