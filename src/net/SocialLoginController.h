#pragma once
// The server side of the social sign-in: sends the signed-in identity with the device's user id
// to Login/social_login and, when the server takes it, replaces the local user, coins and score
// with the account's (every JSON file of the data directory goes first). The user's name and
// e-mail address are the account's, or the signed-in profile's where the server sends none.
#include <functional>
#include <string>

#include "platform/http/HttpClient.h"
#include "platform/loop/Routine.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace QuizController {

class SocialLoginController : public Platform::Behaviour {
  public:
    static SocialLoginController* instance;

    // The identity token of the last SDK sign-in, sent after the six fields; never logged.
    static std::string idToken;

    std::function<void(bool)> socialSucess;

    void Awake() override;
    void OnDestroy() override;

    void SocialLogin(std::function<void(bool)> action);
    // The reply's handling; true when the local data has been replaced.
    bool ResponseLoginAccount(const std::string& response);

  private:
    Platform::Routine WaitForSocialLogin(Platform::HttpClient::Request request);
    void Finish(bool outcome);
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizController
