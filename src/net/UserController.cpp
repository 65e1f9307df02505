#include "net/UserController.h"

#include <filesystem>
#include <limits>
#include <regex>
#include <system_error>
#include <utility>

#include "catalogue/QuizPacksController.h"
#include "core/GameSettings.h"
#include "core/JsonReader.h"
#include "core/LogPrivacy.h"
#include "core/PostScore.h"
#include "core/PrefKeys.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/StoreDataReader.h"
#include "core/StoreUserQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "core/UserSocialData.h"
#include "engage/AnalyticsController.h"
#include "engage/PushNotification.h"
#include "net/APIConstant.h"
#include "net/DeviceCredential.h"
#include "net/InternetPopUp.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"

namespace QuizController {

using Platform::Log;
using Platform::Prefs;
using QuizCore::JsonReader;
using QuizCore::PrefKeys;
using QuizCore::UserData;

UserController* UserController::instace = nullptr;

const Platform::StaticState::Reset UserController::registered{
    &UserController::Reset, Platform::StaticState::Start::ByReset};

void UserController::Reset() {
    instace = nullptr;
}

namespace {

void ShowLoading(bool value) {
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(value);
}

// Renames a damaged file to <name>.broken so that it can be looked at later; false when even that
// failed.
bool KeepAside(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::rename(path, path.string() + ".broken", ec);
    if (ec) {
        Log::Error("Could not keep " + path.string() + " aside: " + ec.message());
        return false;
    }
    Log::Error(path.filename().string() + " is damaged; kept as " + path.filename().string() +
               ".broken");
    return true;
}

// Disposes of a request still in flight when it goes out of scope.
class DisposeUnlessDone {
  public:
    explicit DisposeUnlessDone(Platform::HttpClient::Request request)
        : request_(std::move(request)) {}
    ~DisposeUnlessDone() {
        if (request_ && !request_->IsDone()) request_->Dispose();
    }
    DisposeUnlessDone(const DisposeUnlessDone&) = delete;
    DisposeUnlessDone& operator=(const DisposeUnlessDone&) = delete;

  private:
    Platform::HttpClient::Request request_;
};

}  // namespace

void UserController::Awake() {
    Platform::StaticState::Claim(instace, this);
    if (Prefs::GetInt(PrefKeys::AppOpen) == 0) QuizCore::UserGameData::isTutorialStart = true;
    refusals_ = Platform::HttpClient::failed.Add(
        [this](const Platform::HttpRequest& request) { OnRequestFailed(request); });
}

void UserController::OnRequestFailed(const Platform::HttpRequest& request) {
    if (request.ResponseCode() != CredentialRefusedStatus) return;
    // Only a refusal of the credential the device holds now: one sent before the last
    // registration replaced it says nothing about the new one.
    if (request.Url().rfind(APIConstant::baseUrl, 0) != 0) return;
    std::string sent;
    for (const auto& header : request.Headers()) {
        if (header.name == "Authorization") sent = header.value;
    }
    // Once per credential: should the server refuse the one a registration left as well, the
    // device does not register round and round.
    if (sent != DeviceCredential::Header() || recovering_ || sent == lastRefused_) return;
    lastRefused_ = sent;
    // The user was merged into an account, or this device's credential is not the user's: every
    // request would be refused from now on. What was sent stays queued (a refusal is a failed
    // transfer); the device registers again and goes on as that user.
    recovering_ = true;
    Log::Info("The server refused this device as user " + UserData::id +
              "; the device registers again");
    UserRegister();
}

void UserController::Start() {
    CheckUserAlreadyPlayed();
    if (Prefs::GetInt(PrefKeys::DefaultDonwload) == 0) {
        if (auto* gameplay = GameplayController::instance) {
            gameplay->DefaultPacksDownload();
            Prefs::SetInt(PrefKeys::DefaultDonwload, 1);
        }
    }
}

void UserController::OnDestroy() {
    Platform::HttpClient::failed.Remove(refusals_);
    Platform::StaticState::Release(instace, this);
}

void UserController::CheckUserAlreadyPlayed() {
    if (Platform::Files::Exists(SaveFile::InDataDir(SaveFile::UserFile)) &&
        !DeviceCredential::Has()) {
        // An install from before credentials: the server serves its user only with one, which
        // the registration gives it for the same user.
        Log::Info("No device credential; the device registers for one");
        Platform::Invoke(this, "UserRegister", CheckDelaySeconds, [this] { UserRegister(); });
        return;
    }
    if (Platform::Files::Exists(SaveFile::InDataDir(SaveFile::UserFile))) {
        ipAddress = "local";
        Platform::Invoke(this, "LoadLocalJson", CheckDelaySeconds, [this] { LoadLocalJson(); });
    } else {
        Platform::Invoke(this, "UserRegister", CheckDelaySeconds, [this] { UserRegister(); });
    }
}

void UserController::LoadLocalJson() {
    Log::Info("LoadLocalJson");
    const auto path = SaveFile::InDataDir(SaveFile::UserFile);
    const auto text = Platform::Files::ReadAll(path);
    if (text) {
        switch (TakeUser(*text, false)) {
            case Taken::User:
                return;
            case Taken::Unregistered:
                // Saved by a first run that never reached the server: the score and coins in it
                // are replaced by the registration's, the answers wait in StoreData.json.
                Log::Info("user.json holds no registered user; the device registers");
                UserRegister();
                return;
            case Taken::Refused:
            case Taken::Unreadable:
                break;
        }
    } else {
        Log::Error("Could not read " + path.string());
    }
    // A file that gives no user would stop the start-up here for good, on every later run too.
    KeepAside(path);
    UserRegister();
}

void UserController::UserRegister() {
    // Try again or a logout while an earlier registration still waits: one registration only.
    if (registration_) Platform::StopRoutine(registration_);
    registration_ = Platform::StartRoutine(this, Registration(), "UserRegister");
}

Platform::Routine UserController::Registration() {
    bool offline = NetworkController::isDisconnect;
    bool busy = false;
    if (NetworkController::FirstProbePending()) {
        // The probe and this check both come at 1 s: without the probe's word the flag only says
        // what the game assumed at start, and an offline first run would never see the notice.
        ShowLoading(true);
        busy = true;
        const Platform::Ticks deadline =
            Platform::Loop::Current().Now() +
            Platform::SecondsToTicks(NetworkController::FirstProbeWaitSeconds);
        co_await Platform::WaitUntil([deadline] {
            return !NetworkController::FirstProbePending() ||
                   Platform::Loop::Current().Now() >= deadline;
        });
        if (NetworkController::FirstProbePending()) {
            Log::Info("UserRegister: no probe has answered; counted as offline");
            offline = true;
        } else {
            offline = NetworkController::isDisconnect;
        }
    }
    if (offline) {
        recovering_ = false;
        Log::Info("UserRegister: offline; the connection notice is shown");
        // The busy veil would lie over the notice and take its taps.
        if (busy) ShowLoading(false);
        if (InternetPopUp::instance) InternetPopUp::instance->EnableLoading(true);
        co_return;
    }
    ShowLoading(true);
    co_await GetIP();
    ShowLoading(true);
    Platform::HttpForm form;
    form.AddField("identity_id", Platform::Device::UniqueIdentifier())
        .AddField("token", PushNotification::pushToken)
        .AddField("device_type", QuizCore::UserSocialData::type)
        .AddField("ip_address", ipAddress);
    auto request = ServerRequest::FormPost(APIConstant::Url(APIConstant::registerDeviceUrl), form);
    Platform::StartRoutine(this, WaitForRequestRegisterAccount(std::move(request)),
                           "WaitForRequestRegisterAccount");
    if (AnalyticsController::instance) {
        AnalyticsController::instance->LogEventCalled("Quiz_New_User", "New_User", 1.0);
    }
}

Platform::Routine UserController::GetIP() {
    auto request = Platform::HttpClient::Get(QuizCore::GameSettings::Current().addressEchoUrl);
    // Stopped with its routine, the lookup is not left running for nobody.
    const DisposeUnlessDone guard(request);
    const Platform::Ticks deadline =
        Platform::Loop::Current().Now() + Platform::SecondsToTicks(AddressLookupSeconds);
    co_await Platform::WaitUntil([&request, deadline] {
        return request->IsDone() || Platform::Loop::Current().Now() >= deadline;
    });
    std::string address;
    if (!request->IsDone()) {
        request->Dispose();
        Log::Error("GetIP: no reply within 5 s");
    } else if (request->Succeeded()) {
        address = FindAddress(request->ResponseBody());
        if (address.empty()) Log::Error("GetIP: no address on the echo page");
    } else {
        Log::Error("GetIP: " + request->Error());
    }
    ipAddress = address.empty() ? std::string(UnknownAddress) : address;
}

bool UserController::IsRegisteredId(std::string_view id) {
    if (id.empty() || id.size() > 10 || id.front() == '0') return false;
    long long value = 0;
    for (char c : id) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= std::numeric_limits<int>::max();
}

std::string UserController::FindAddress(std::string_view page) {
    static const std::regex quad(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)");
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(page.begin(), page.end(), match, quad)) return match.str();
    return {};
}

Platform::Routine UserController::WaitForRequestRegisterAccount(
    Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        ShowLoading(false);
        Log::Error(request->Error());
        recovering_ = false;
        co_return;
    }
    ResponseRegisterAccount(request->ResponseCode(), request->ResponseBody(), true);
    recovering_ = false;
}

bool UserController::ResponseRegisterAccount(long responseCode, const std::string& response,
                                             bool isSave) {
    (void)responseCode;
    return TakeUser(response, isSave) == Taken::User;
}

UserController::Taken UserController::TakeUser(const std::string& response, bool isSave) {
    Taken taken = Taken::User;
    const bool read = QuizCore::RunReader("ResponseRegisterAccount", [&] {
        Log::Info(QuizCore::LogPrivacy::WithoutIdentifiers(DeviceCredential::Redacted(response)));
        const auto reply = ServerReply::Parse(response);
        const std::string message = JsonReader::Message(reply);
        if (!ServerReply::IsSuccess(reply)) {
            Log::Error("Error : " + message);
            taken = Taken::Refused;
            return;
        }
        const auto& data = JsonReader::Object(reply, "data");
        const std::string id = JsonReader::Text(data, "id");
        if (!isSave && !IsRegisteredId(id)) {
            taken = Taken::Unregistered;
            return;
        }
        Prefs::SetString(PrefKeys::UserID, id);
        UserData::id = id;
        UserData::identity_id = JsonReader::Text(data, "identity_id");
        UserData::coins = JsonReader::Int(data, "coins");
        UserData::score = JsonReader::Int(data, "score");
        // The account's name and address where the server sends them; user.json keeps them empty
        // and a guest has none.
        UserData::name = JsonReader::OptionalText(data, "name");
        UserData::email = JsonReader::OptionalText(data, "email");
        // The labels listen to the static events, so they hear the new values with or without a
        // play controller in the scene.
        if (auto* gameplay = GameplayController::instance) {
            gameplay->UpdateCoinsEvent();
            gameplay->UpdateScoreEvent();
        } else {
            GameplayController::coinsUpdate.Invoke(UserData::coins);
            GameplayController::scoreUpdate.Invoke(UserData::score);
        }
        UserData::your_packages.clear();
        JsonReader::ForEachObject(data, "your_packages", [](const nlohmann::json& package) {
            UserData::your_packages.push_back(QuizPacksController::PaserPackageData(package));
        });
        if (isSave) {
            // Before user.json: a kill between the two leaves a user whose credential is kept,
            // which the next start's registration gives back.
            DeviceCredential::TakeFrom(reply);
            SaveFile::SaveUserData();
            if (auto* gameplay = GameplayController::instance) {
                // Every fresh registration fetches the whole chain, a second one in the same run
                // (after a logout) too.
                gameplay->downloadJsonIndex = 0;
                gameplay->DownloadPackJson();
            }
        }
    });
    if (!read) return Taken::Unreadable;
    if (taken != Taken::User) return taken;
    const int saveAnswer = Prefs::GetInt(PrefKeys::SaveAnswer);
    Log::Info(UserData::id + "\t\t" + std::to_string(saveAnswer));
    if (saveAnswer != 0) {
        PostScoreOnApi();
    } else {
        DownloadPacksAfterUnlocks();
    }
    return Taken::User;
}

void UserController::DownloadPacksAfterUnlocks() {
    // Unlocks paid for but not yet taken by the server go first: the catalogue then lists the
    // pack among the user's.
    if (auto* gameplay = GameplayController::instance) {
        gameplay->outbox.SendPendingUnlocks([this] { DownloadPacks(); });
    } else {
        DownloadPacks();
    }
}

void UserController::PostScoreOnApi() {
    const auto path = SaveFile::InDataDir(SaveFile::StoreDataFile);
    const auto text = Platform::Files::ReadAll(path);
    if (!text) {
        // A logout or a social login deletes the JSON files and leaves the key: nothing is queued,
        // and the answers a previous user left in memory are not this user's to send.
        Log::Info("No StoreData.json to resend");
        Prefs::SetInt(PrefKeys::SaveAnswer, 0);
        StoreUserQuestion::storeAnswerArray.clear();
        DownloadPacksAfterUnlocks();
        return;
    }
    const bool read = QuizCore::RunReader("PostScoreOnApi", [&] {
        const auto stored = QuizCore::StoreDataReader::ReadPostScore(*text);
        StoreUserQuestion::storeAnswerArray = stored->answer_array;
        // Answers given before the device was registered were queued as user 0; they are the
        // registered user's, and the server would refuse them under 0. The resend writes the
        // queue with the current user.
        const ::PostScore current;
        if (stored->user_id != current.user_id) {
            Log::Info("Stored answers of user " + std::to_string(stored->user_id) +
                      " go out as user " + UserData::id);
        }
    });
    if (!read) {
        KeepAside(path);
        Prefs::SetInt(PrefKeys::SaveAnswer, 0);
        StoreUserQuestion::storeAnswerArray.clear();
        DownloadPacksAfterUnlocks();
        return;
    }
    const auto downloadSoon = [this] {
        Platform::Invoke(this, "DownloadPacks", CatalogueDelaySeconds, [this] { DownloadPacks(); });
    };
    auto* gameplay = GameplayController::instance;
    if (!gameplay) {
        Log::Info("Stored answers: " + std::to_string(StoreUserQuestion::storeAnswerArray.size()));
        downloadSoon();
        return;
    }
    // The same resend as when the connection returns within a run, pending unlocks first;
    // offline it only arms the watch that makes it then.
    gameplay->outbox.ResendStoredAnswers([gameplay, downloadSoon](bool delivered) {
        if (!delivered) {
            // The queue stays in memory and on disk; play goes on meanwhile.
            Log::Info("Stored answers: " +
                      std::to_string(StoreUserQuestion::storeAnswerArray.size()));
            downloadSoon();
            return;
        }
        // As after any answer report the server took: the balance, then (half a second after
        // its end) the catalogue.
        gameplay->outbox.PostBalance(downloadSoon);
    });
}

void UserController::DownloadPacks() {
    if (auto* packs = QuizPacksController::instace) packs->GetTotalPacks();
}

}  // namespace QuizController
