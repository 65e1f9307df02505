/*
 * Passes a sign-in request to the SDK and turns its answer into one true or false for the caller.
 * Both sign-in entry points meet in StartSignIn, which keeps the caller's callback in loginSucess;
 * OnAuthenticationFinished later publishes the user's data and calls it back. Sign-out has a
 * callback slot of its own and is answered within the same call. Each step also adds a line to the
 * short status history on the label.
 */
#include "net/GoogleSignInManager.h"

#include <utility>

#include "core/UserSocialData.h"
#include "net/SocialLoginController.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Text.h"

namespace QuizController {

using QuizCore::UserSocialData;

GoogleSignInManager* GoogleSignInManager::instance = nullptr;

const Platform::StaticState::Reset GoogleSignInManager::registered{&GoogleSignInManager::Reset};

void GoogleSignInManager::Reset() {
    instance = nullptr;
}

void GoogleSignInManager::Awake() {
    Platform::StaticState::Claim(instance, this);
    // Fields in order: client id, e-mail, id token, game sign-in. The client id is copied here, so
    // a webClientId set after Awake does not reach the SDK; StartSignIn renews only two of the
    // flags.
    configuration = Configuration{webClientId, true, true, false};
}

void GoogleSignInManager::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void GoogleSignInManager::OnSignIn(std::function<void(bool)> action) {
    StartSignIn(std::move(action), false);
}

void GoogleSignInManager::OnSignInSilently(std::function<void(bool)> action) {
    StartSignIn(std::move(action), true);
}

void GoogleSignInManager::StartSignIn(std::function<void(bool)> action, bool silently) {
    loginSucess = std::move(action);
    configuration.UseGameSignIn = false;
    configuration.RequestIdToken = true;
    if (!sdk) {
        AddStatusText("Got Unexpected Exception?!?no sign-in service");
        // The slot is emptied before the callback runs, so a callback that starts another sign-in
        // does not have its new callback wiped afterwards.
        if (auto done = std::exchange(loginSucess, nullptr)) done(false);
        return;
    }
    sdk->SetConfiguration(configuration);
    AddStatusText(silently ? "Calling SignIn Silently" : "Calling SignIn");
    auto finished = [this](const SignInResult& result) { OnAuthenticationFinished(result); };
    if (silently) {
        sdk->SignInSilently(finished);
    } else {
        sdk->SignIn(finished);
    }
}

void GoogleSignInManager::OnAuthenticationFinished(const SignInResult& result) {
    bool outcome = false;
    switch (result.status) {
        case SignInResult::Status::Failed:
            if (result.hasInnerFailure) {
                AddStatusText("Got Error: " + result.statusCode + " " + result.innerMessage);
            } else {
                AddStatusText("Got Unexpected Exception?!?" + result.failureText);
            }
            break;
        case SignInResult::Status::Cancelled:
            AddStatusText("Canceled");
            break;
        case SignInResult::Status::SignedIn:
            // Written before the callback at the end, which can therefore already read the user's
            // data and token.
            UserSocialData::socialID = result.userId;
            UserSocialData::userName = result.displayName;
            UserSocialData::email = result.email;
            SocialLoginController::idToken = result.idToken;
            AddStatusText("Welcome: " + result.displayName + "!");
            AddStatusText("user id: " + result.userId + "!");
            AddStatusText("Email: " + result.email + "!");
            outcome = true;
            break;
    }
    if (auto done = std::exchange(loginSucess, nullptr)) done(outcome);
}

void GoogleSignInManager::OnSignOut(std::function<void()> action) {
    logoutSuccess = std::move(action);
    AddStatusText("Calling SignOut");
    if (sdk) sdk->SignOut();
    // SignOut reports no result, so the caller is answered at once, with or without an SDK.
    if (auto done = std::exchange(logoutSuccess, nullptr)) done();
}

void GoogleSignInManager::OnDisconnect() {
    AddStatusText("Calling Disconnect");
    if (sdk) sdk->Disconnect();
}

void GoogleSignInManager::AddStatusText(const std::string& text) {
    // Makes room first: with five lines held, a sixth pushes out the oldest.
    if (messages.size() >= MaxStatusLines) messages.pop_front();
    messages.push_back(text);
    std::string shown;
    for (const std::string& line : messages) shown += "\n" + line;
    if (statusText) statusText->text = shown;
}

}  // namespace QuizController
