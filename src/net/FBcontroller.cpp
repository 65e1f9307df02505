/*
 * Runs the Facebook sign-in as a chain of SDK callbacks. OnLogin stores the caller's action and
 * opens the login, AuthCallBack judges its result, GetFacebookInfo asks for the profile, and
 * ProfileCallBack stores it in static fields shared with the rest of the sign-in. RunLogin then
 * tells the action the outcome. The loading display goes on in AuthCallBack and off again on
 * failure; after a success it is still on when the action runs.
 */
#include "net/FBcontroller.h"

#include <utility>

#include "core/UserSocialData.h"
#include "net/NetworkController.h"
#include "net/SocialLoginController.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Text.h"
#include "ui/LoadingManager.h"

using Platform::Log;
using QuizCore::UserSocialData;

FBcontroller* FBcontroller::instance = nullptr;

const Platform::StaticState::Reset FBcontroller::registered{&FBcontroller::Reset};

void FBcontroller::Reset() {
    instance = nullptr;
}

namespace {

void ShowLoading(bool value) {
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(value);
}

}  // namespace

void FBcontroller::Awake() {
    Platform::StaticState::Claim(instance, this);
    StartSdk();
}

void FBcontroller::OnDestroy() {
    // Drops a retry that GetFacebookInfo may have scheduled, since its lambda uses this object.
    Platform::CancelInvoke(this);
    Platform::StaticState::Release(instance, this);
}

void FBcontroller::StartSdk() {
    if (!sdk) {
        Log::Error("FBcontroller: no Facebook SDK in the scene");
        return;
    }
    if (sdk->IsInitialized()) {
        sdk->ActivateApp();
    } else {
        // The game-hidden callback has nothing to pause: the game keeps no running clock there.
        sdk->Init([this] { InitCallBack(); }, [](bool) {});
    }
}

void FBcontroller::InitCallBack() {
    if (sdk && sdk->IsInitialized()) {
        sdk->ActivateApp();
    } else {
        Log::Error("Failed to Initialize the Facebook SDK");
    }
}

void FBcontroller::OnLogin(std::function<void(bool)> action) {
    // Stored before the branches because RunLogin takes the action from this member. A tap that
    // only starts the SDK leaves it stored and uncalled, and the next OnLogin replaces it.
    loginSucess = std::move(action);
    if (!sdk) {
        RunLogin(false);
        return;
    }
    if (!sdk->IsInitialized()) {
        // This tap only starts the SDK; the player taps again once it is up.
        StartSdk();
        return;
    }
    sdk->LogInWithReadPermissions({"public_profile", "email"},
                                  [this](const Sdk::LoginResult& result) { AuthCallBack(result); });
}

void FBcontroller::AuthCallBack(const Sdk::LoginResult& result) {
    ShowLoading(true);
    // A cancelled or failed login is never a sign-in, even while the SDK still counts a session
    // remembered from an earlier attempt whose exchange with the server failed.
    const bool loggedInNow = !result.cancelled && result.error.empty();
    if (loggedInNow && sdk && sdk->IsLoggedIn()) {
        GetFacebookInfo();
        return;
    }
    Log::Info(result.cancelled ? "User cancelled login" : "Facebook login failed: " + result.error);
    RunLogin(false);
    ShowLoading(false);
}

void FBcontroller::GetFacebookInfo() {
    // While the connection is down the method schedules itself again every 2 seconds. The loading
    // display stays on and the action stays pending until a query can be sent.
    if (NetworkController::isDisconnect) {
        Platform::Invoke(this, "FacebookAgainCheck", FacebookAgainSeconds,
                         [this] { GetFacebookInfo(); });
        return;
    }
    sdk->GraphRequest(ProfileQuery, "GET", {},
                      [this](const Sdk::GraphResult& result) { ProfileCallBack(result); });
}

void FBcontroller::ProfileCallBack(const Sdk::GraphResult& result) {
    bool outcome = false;
    if (!result.error.empty()) {
        Log::Error("Facebook profile query: " + result.error);
        ShowLoading(false);
    } else {
        // A profile without an e-mail address (the person may withhold it) is sent as "".
        const auto field = [&result](const char* key) {
            const auto it = result.fields.find(key);
            return it == result.fields.end() ? std::string() : it->second;
        };
        UserSocialData::socialID = field("id");
        UserSocialData::userName = field("name");
        UserSocialData::email = field("email");
        // Set, like the profile fields, before RunLogin below, so the action finds the whole
        // identity in place when it is told true.
        QuizController::SocialLoginController::idToken = result.idToken;
        if (message) message->text = UserSocialData::userName + "\t";
        outcome = true;
    }
    RunLogin(outcome);
}

void FBcontroller::RunLogin(bool outcome) {
    // The exchange empties the member before the call, so a second outcome runs nothing, and an
    // action that calls OnLogin again does not have its new action cleared.
    if (auto action = std::exchange(loginSucess, nullptr)) action(outcome);
}

void FBcontroller::OnLogout(std::function<void(bool)> action) {
    OnLogoutSuccess = std::move(action);
    // The SDK's LogOut returns no result, so the action is told true in each case, also when there
    // was no SDK or no session to end.
    if (sdk && sdk->IsLoggedIn()) sdk->LogOut();
    if (auto done = std::exchange(OnLogoutSuccess, nullptr)) done(true);
}

bool FBcontroller::IsFbLogin() const {
    return sdk && sdk->IsLoggedIn();
}
