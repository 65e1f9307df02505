#pragma once
// The Facebook side of the social sign-in: starts the SDK, logs in with the profile query, logs
// out. The SDK itself is a scene value behind FBcontroller::Sdk; its results are handed back on
// the frame loop. Exists once, kept across scene loads.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class Text;
}

class FBcontroller : public Platform::Behaviour {
  public:
    // What the game uses of the Facebook SDK. Every callback runs on the frame loop.
    class Sdk {
      public:
        struct LoginResult {
            bool cancelled = false;
            std::string error;
        };
        struct GraphResult {
            std::string error;  // empty: the result holds the fields
            std::map<std::string, std::string> fields;
            // The signed identity the server checks; empty from an SDK that gives none.
            std::string idToken;
        };
        virtual ~Sdk() = default;
        virtual bool IsInitialized() const = 0;
        // onHide is the game-hidden callback.
        virtual void Init(std::function<void()> onInitComplete,
                          std::function<void(bool)> onHide) = 0;
        virtual void ActivateApp() = 0;
        virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                              std::function<void(const LoginResult&)> result) = 0;
        virtual bool IsLoggedIn() const = 0;
        virtual void GraphRequest(const std::string& query, const std::string& method,
                                  const std::map<std::string, std::string>& form,
                                  std::function<void(const GraphResult&)> result) = 0;
        virtual void LogOut() = 0;
    };

    static FBcontroller* instance;

    static constexpr double FacebookAgainSeconds = 2.0;
    static constexpr const char* ProfileQuery = "/me?fields=id,name,email";

    // Scene values. sdk is not owned and must outlive this controller.
    Sdk* sdk = nullptr;
    Platform::Text* message = nullptr;

    // Each runs at most once and is cleared when it runs.
    std::function<void(bool)> loginSucess;
    std::function<void(bool)> OnLoginSuccess;
    std::function<void(bool)> OnLogoutSuccess;

    void Awake() override;
    void OnDestroy() override;

    void OnLogin(std::function<void(bool)> action);
    void OnLogout(std::function<void(bool)> action);
    bool IsFbLogin() const;

    void GetFacebookInfo();

  private:
    void InitCallBack();
    void AuthCallBack(const Sdk::LoginResult& result);
    void ProfileCallBack(const Sdk::GraphResult& result);
    void StartSdk();
    void RunLogin(bool outcome);
    static void Reset();
    static const Platform::StaticState::Reset registered;
};
