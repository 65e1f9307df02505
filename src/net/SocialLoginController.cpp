/*
 * Exchanges the device's local user for the account behind a social sign-in. SocialLogin posts
 * UserSocialData and idToken, which must therefore be filled in beforehand, and keeps the caller's
 * action. WaitForSocialLogin passes a delivered body to ResponseLoginAccount, and Finish gives the
 * result to the action. A failed transfer, a refusal and an unreadable reply all arrive there as
 * false.
 */
#include "net/SocialLoginController.h"

#include <utility>

#include "core/JsonReader.h"
#include "core/LogPrivacy.h"
#include "core/PrefKeys.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserData.h"
#include "core/UserSocialData.h"
#include "net/APIConstant.h"
#include "net/DeviceCredential.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"

namespace QuizController {

using Platform::Log;
using QuizCore::JsonReader;
using QuizCore::UserData;
using QuizCore::UserSocialData;

SocialLoginController* SocialLoginController::instance = nullptr;
std::string SocialLoginController::idToken;

const Platform::StaticState::Reset SocialLoginController::registered{&SocialLoginController::Reset};

void SocialLoginController::Reset() {
    instance = nullptr;
    idToken.clear();
}

namespace {

void ShowLoading(bool value) {
    // Without a loading manager in the scene the login simply runs with no veil.
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(value);
}

}  // namespace

void SocialLoginController::Awake() {
    Platform::StaticState::Claim(instance, this);
}

void SocialLoginController::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void SocialLoginController::SocialLogin(std::function<void(bool)> action) {
    socialSucess = std::move(action);
    ShowLoading(true);
    Platform::HttpForm form;
    form.AddField("social_id", UserSocialData::socialID)
        .AddField("type", UserSocialData::type)
        .AddField("username", UserSocialData::userName)
        .AddField("email", UserSocialData::email)
        .AddField("user_id", UserData::id)
        .AddField("profile_picture", UserSocialData::profilePic)
        .AddField("id_token", idToken);
    // Ends the wait for an earlier login, whose reply would otherwise be taken as the answer to
    // this one and use up its action.
    Platform::StopRoutines(this);
    Platform::StartRoutine(this,
                           WaitForSocialLogin(ServerRequest::FormPost(
                               APIConstant::Url(APIConstant::socialLoginUrl), form)),
                           "WaitForSocialLogin");
}

Platform::Routine SocialLoginController::WaitForSocialLogin(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        // A failed transfer never reaches ResponseLoginAccount, which lowers the veil for the
        // other failures, so it is done here.
        ShowLoading(false);
        Log::Error(request->Error());
        Finish(false);
        co_return;
    }
    Finish(ResponseLoginAccount(request->ResponseBody()));
}

bool SocialLoginController::ResponseLoginAccount(const std::string& response) {
    // Kept apart from read because a refusal returns normally from the reader: read is then true
    // although nothing was replaced.
    bool replaced = false;
    const bool read = QuizCore::RunReader("ResponseLoginAccount", [&] {
        // The reply can carry a new device credential and the user's identifiers, so both filters
        // run before it is logged.
        Log::Info(QuizCore::LogPrivacy::WithoutIdentifiers(DeviceCredential::Redacted(response)));
        const auto reply = ServerReply::Parse(response);
        if (!ServerReply::IsSuccess(reply)) {
            Log::Error(ServerReply::RefusalLine(reply));
            return;
        }
        // Read whole before anything local changes: a reply that breaks half-way changes nothing.
        const auto& data = JsonReader::Object(reply, "data");
        const std::string id = JsonReader::Text(data, "id");
        const std::string identity = JsonReader::Text(data, "identity_id");
        const int coins = JsonReader::Int(data, "coins");
        const int score = JsonReader::Int(data, "score");
        // The account's name and address as the server keeps them; where it has none, the ones
        // the sign-in just gave stand, so user.json and the settings screen never lose them.
        const std::string name = JsonReader::OptionalText(data, "name");
        const std::string email = JsonReader::OptionalText(data, "email");

        // Has to come before SaveUserData, or the account's fresh user.json would be deleted along
        // with the old user's files.
        SaveFile::DeleteAllJsonFiles();
        // The account's credential when the device moves to another user; a guest that became
        // the account keeps its own.
        DeviceCredential::TakeFrom(reply);
        Platform::Prefs::SetString(QuizCore::PrefKeys::UserID, id);
        UserData::id = id;
        UserData::identity_id = identity;
        UserData::coins = coins;
        UserData::score = score;
        // For example, a reply without a name after a sign-in as "Ann" stores "Ann".
        UserData::name = name.empty() ? UserSocialData::userName : name;
        UserData::email = email.empty() ? UserSocialData::email : email;
        // Sent once all the user's fields are set, so a listener that reads UserData finds the new
        // account throughout and no mix of the two users.
        GameplayController::coinsUpdate.Invoke(UserData::coins);
        GameplayController::scoreUpdate.Invoke(UserData::score);
        SaveFile::SaveUserData();
        // Stays the last step, so that a fault in any step above leaves it false and the caller
        // hears of a failure.
        replaced = true;
    });
    // After a replacement the veil stays up, and this class does not lower it; whoever handles a
    // true result has to count on that.
    if (!read || !replaced) ShowLoading(false);
    return read && replaced;
}

void SocialLoginController::Finish(bool outcome) {
    // Emptied before the call, so an action runs at most once, and one that starts another
    // SocialLogin does not have its new action wiped afterwards.
    if (auto action = std::exchange(socialSucess, nullptr)) action(outcome);
}

}  // namespace QuizController
