/*
 * Fetches the reward table, fills the day cells, and opens the pop-up when the server's time says
 * a reward is due. Start schedules the first download and a repeating check for a new day; both
 * lead through DownloadDailyRewards to ApplyRewards, which stores the amounts and the server's
 * stamp and then calls CheckRewardDay. That method marks the cells and sets currentRewardDay,
 * which the collect button needs. A tap records the collection through DailyRewardController,
 * sends the coins flying and schedules the dismissal. currentDate and stampLoopTime_ are set
 * together, because the present server time is estimated from the pair.
 */
#include "engage/DailyRewardView.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/JsonReader.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "engage/DailyRewardCoinAnimation.h"
#include "engage/DailyRewardController.h"
#include "engage/RewardDay.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneTweens.h"
#include "platform/store/Files.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"
#include "ui/UISegue.h"

namespace QuizView {

using Platform::Log;
using QuizController::DailyRewardController;
using QuizController::GameplayController;

DailyRewardView* DailyRewardView::instance = nullptr;
long long DailyRewardView::currentDate = 0;

namespace {

const Platform::StaticState::Reset registered{[] {
    DailyRewardView::instance = nullptr;
    DailyRewardView::currentDate = 0;
}};

// Takes a member function pointer, so callers can name a sound without testing for the audio
// controller; without one the call is silent.
void Sound(void (AudioController::*play)()) {
    if (AudioController::instance) (AudioController::instance->*play)();
}

// Does nothing when the object is missing or carries no CanvasGroup, so callers need not check for
// either.
void GroupAlpha(Platform::GameObject* object, float alpha) {
    if (!object) return;
    if (auto* group = object->GetComponent<Platform::CanvasGroup>()) group->alpha = alpha;
}

}  // namespace

DailyRewardView::~DailyRewardView() {
    Platform::StaticState::Release(instance, this);
}

void DailyRewardView::Awake() {
    Platform::StaticState::Claim(instance, this);
    GroupAlpha(backgroundImg, 0);
    UIView::Awake();
}

void DailyRewardView::Start() {
    // The loop stops at the shorter of the two lists, as the cells come from the scene and may not
    // match the amounts in number. The cells show these values until a table is applied.
    for (std::size_t i = 0; i < rewardDayObjects.size() && i < dailyCoinsValue.size(); ++i) {
        if (rewardDayObjects[i]) rewardDayObjects[i]->SetCoinValue(dailyCoinsValue[i]);
    }
    if (collectButton) collectButton->onClick.Add([this] { OnRewardClickEvent(); });
    Platform::Invoke(this, "DownloadDailyRewards", DownloadDelay,
                     [this] { DownloadDailyRewards(); });
    Platform::InvokeRepeating(this, "WatchDayTurn", DayTurnCheckSeconds, DayTurnCheckSeconds,
                              [this] { WatchDayTurn(); });
}

void DailyRewardView::WatchDayTurn() {
    const DailyRewardController* controller = DailyRewardController::instance;
    // Without a stamp there is nothing to count from. An open pop-up, a lost connection or a
    // running tutorial also puts the check off until the next tick.
    if (!controller || currentDate == 0 || IsVisible() || NetworkController::isDisconnect ||
        QuizCore::UserGameData::isTutorialStart)
        return;
    const double loopNow = Platform::Loop::Current().Time();
    // A negative dayTurnFetchTime_ means that no such fetch has been made, so the first is not
    // held back. After one at loop time 1000, the next can come at 1600 at the earliest.
    if (dayTurnFetchTime_ >= 0 && loopNow - dayTurnFetchTime_ < DayTurnFetchGapSeconds) return;
    // The loop time passed since the stamp is added to it, so changing the device clock does not
    // bring the next day closer. The estimate only triggers a fetch and is never stored as
    // currentDate.
    const long long now = currentDate + static_cast<long long>(loopNow - stampLoopTime_);
    if (!controller->IsDue(now)) return;
    dayTurnFetchTime_ = loopNow;
    DownloadDailyRewards();
}

void DailyRewardView::OnDestroy() {
    // The timers, routines and tween are stopped before the object goes, since the timer callbacks
    // hold a bare this pointer.
    Platform::CancelInvoke(this);
    Platform::StopRoutines(this);
    if (backgroundImg) Platform::KillTweens(backgroundImg);
    Platform::StaticState::Release(instance, this);
}

void DailyRewardView::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
    if (backgroundImg) {
        GroupAlpha(backgroundImg, 0);
        Platform::SceneTweens::Alpha(*backgroundImg, 1, 0.4)
            .SetDelay(0.25)
            .SetEase(Platform::Ease::Linear);
    }
    if (GameplayController::instance) GameplayController::instance->EventObjDisable();
    // Game input stays off for 1 s, which covers the background fade: it starts after 0.25 s,
    // lasts 0.4 s and ends at 0.65 s.
    Platform::Invoke(this, "EnableEvents", 1.0, [this] { EnableEvents(); });
    if (AnalyticsController::instance)
        AnalyticsController::instance->LogEventCalled("Screen_Name", "DailyReward_View", 1.0);
}

void DailyRewardView::ViewAppeared() {
    UIView::ViewAppeared();
    // A tap on the collect button disables it, so it has to be enabled again for each new showing.
    if (collectButton) collectButton->interactable = true;
}

void DailyRewardView::ViewWillDissappear() {
    UIView::ViewWillDissappear();
}

void DailyRewardView::EnableEvents() {
    if (GameplayController::instance) GameplayController::instance->EventObjEnable();
}

void DailyRewardView::CheckRewardDay() {
    DailyRewardController* controller = DailyRewardController::instance;
    if (!controller) {
        Log::Error("CheckRewardDay: no daily reward controller");
        return;
    }
    if (currentDate == 0) {
        // Without the server's time a first collection would be dated 1970, and the real day,
        // once known, would offer day 1 again.
        Log::Info("CheckRewardDay: the server's day is not known yet");
        return;
    }
    // ReturnRewardDay also updates isRevealReward, which is tested further down, so it must run
    // first. On -1 the cells stay as they are and the pop-up does not open.
    if (controller->ReturnRewardDay() >= 0) {
        // The count of collected rewards is also the index of the next cell. With 3 collected,
        // cells 0 to 2 are marked and cell 3 is offered.
        const int collected = controller->GetTotalRewardDay();
        for (int i = 0; i < static_cast<int>(rewardDayObjects.size()); ++i) {
            RewardDay* cell = rewardDayObjects[static_cast<std::size_t>(i)];
            if (!cell) continue;
            // A run that restarted leaves no mark of the old one.
            if (i < collected) {
                cell->CollectReward();
            } else {
                cell->ClearReward();
            }
        }
        if (collected >= 0 && collected < static_cast<int>(rewardDayObjects.size())) {
            currentRewardDay = rewardDayObjects[static_cast<std::size_t>(collected)];
            for (RewardDay* cell : rewardDayObjects)
                if (cell) cell->SetOffered(cell == currentRewardDay);
        } else {
            Log::Error("CheckRewardDay: RewardDay " + std::to_string(collected) +
                       " names no day cell");
            // With no current day a tap on the button collects nothing, and the return keeps the
            // pop-up from opening.
            currentRewardDay = nullptr;
            return;
        }
    }
    if (!DailyRewardController::isRevealReward) {
        if (segueDailyRewardView) segueDailyRewardView->Perform();
        Sound(&AudioController::SideOpenSound);
    }
}

void DailyRewardView::OnRewardClickEvent() {
    Sound(&AudioController::TapOpenSound);
    // The button is disabled before anything is recorded, so a second tap cannot count another day
    // while the coins are in the air.
    if (collectButton) collectButton->interactable = false;
    if (!DailyRewardController::instance || !currentRewardDay) return;
    // CollectRewards runs this callback before it returns, so the dismissal delay and the coin
    // delays are counted from the same tap.
    DailyRewardController::instance->CollectRewards([this] {
        Platform::Invoke(this, "RewardPopUpDismiss", DismissDelay,
                         [this] { RewardPopUpDismiss(); });
        DailyCoinsActive();
    });
}

void DailyRewardView::DailyCoinsActive() {
    // Every coin is given the full amount rather than a share, because only the coin marked isLast
    // pays it out.
    const int amount = currentRewardDay ? currentRewardDay->rewardCoins : 0;
    Platform::GameObject* from = currentRewardDay ? currentRewardDay->coinImage : nullptr;
    for (std::size_t i = 0; i < coinObjects.size(); ++i) {
        DailyRewardCoinAnimation* coin = coinObjects[i];
        if (!coin) continue;
        if (from) coin->gameObject().SetWorldPosition(from->WorldPosition());
        // Coin i leaves after 1.0 + 0.2 * i seconds and flies for 0.4 s. The tenth coin (i = 9)
        // leaves at 2.8 s and lands at 3.2 s, just before the dismissal at 3.3 s; further coins
        // would land after it.
        coin->SetTotalCoins(amount, static_cast<float>(FirstCoinDelay + CoinSpacing * double(i)),
                            coin->soundBeatIndex);
    }
}

void DailyRewardView::RewardPopUpDismiss() {
    if (backgroundImg) {
        GroupAlpha(backgroundImg, 1);
        Platform::SceneTweens::Alpha(*backgroundImg, 0, 0.1).SetEase(Platform::Ease::Linear);
    }
    if (segueDailyRewardDismiss) segueDailyRewardDismiss->Perform();
    Sound(&AudioController::SideCloseSound);
}

void DailyRewardView::DownloadDailyRewards() {
    if (!NetworkController::isDisconnect) {
        Platform::StartRoutine(
            this, WaitForRewards(ServerRequest::Get(APIConstant::Url(APIConstant::dailyRewadUrl))),
            "DownloadDailyRewards");
        return;
    }
    const auto path = SaveFile::InDataDir(SaveFile::DailyRewardFile);
    // Offline with no saved table is a normal first start, so it is not logged and the cells keep
    // their present values.
    if (!Platform::Files::Exists(path)) return;
    if (const auto text = Platform::Files::ReadAll(path)) {
        ApplyRewards(*text);
    } else {
        Log::Error("DownloadDailyRewards: " + path.string() + " could not be read");
    }
}

// The request is taken by value because a coroutine keeps its parameters in its own frame. A
// reference to the caller's temporary would dangle once the routine is suspended.
Platform::Routine DailyRewardView::WaitForRewards(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    // A failed request leaves the table, the saved file and currentDate untouched, and no day
    // check follows.
    if (!request->Succeeded()) {
        if (LoadingManager::instance) LoadingManager::instance->EnableLoading(false);
        Log::Error(request->Error());
        co_return;
    }
    ApplyRewards(request->ResponseBody());
}

// Serves both the server's reply and the saved file, so both go through the same checks. hasStamp
// becomes true only after a stamp has been read in full, which keeps a reply without one from
// opening the pop-up.
void DailyRewardView::ApplyRewards(const std::string& text) {
    bool hasStamp = false;
    const bool read = QuizCore::RunReader("DailyRewards", [&] {
        const auto reply = ServerReply::Parse(text);
        if (!ServerReply::IsSuccess(reply)) return;
        std::vector<std::shared_ptr<RewardsData>> rows;
        std::vector<int> amounts;
        std::size_t extra = 0;
        QuizCore::JsonReader::ForEachObject(reply, "reward_points", [&](const auto& row) {
            if (rows.size() >= static_cast<std::size_t>(DayCount)) {
                // Seven cells: a longer table shows its first week only.
                ++extra;
                return;
            }
            auto day = std::make_shared<RewardsData>();
            day->point_id = QuizCore::JsonReader::Text(row, "point_id");
            day->day_count = QuizCore::JsonReader::Text(row, "day_count");
            day->points = QuizCore::JsonReader::Text(row, "points");
            // The amount is parsed before the row is added, so rows and amounts stay equal in
            // length and can share an index below.
            amounts.push_back(QuizCore::JsonReader::ParseInt(day->points, "points"));
            rows.push_back(std::move(day));
        });
        if (extra > 0)
            Log::Info("DailyRewards: " + std::to_string(extra) +
                      " entries after the seventh day are not shown");
        // Read whole before anything changes, so a fault in a late row leaves the old table.
        reward_points = std::move(rows);
        // A table shorter than seven rows replaces only the first amounts; the later ones keep
        // their earlier values.
        for (std::size_t i = 0; i < amounts.size() && i < dailyCoinsValue.size(); ++i)
            dailyCoinsValue[i] = amounts[i];
        for (std::size_t i = 0; i < reward_points.size() && i < rewardDayObjects.size(); ++i) {
            if (rewardDayObjects[i]) rewardDayObjects[i]->SetCoinValue(amounts[i]);
        }
        RewardList table;
        table.reward_points = reward_points;
        nlohmann::ordered_json json;
        to_json(json, table);
        SaveFile::WriteJson(SaveFile::InDataDir(SaveFile::DailyRewardFile), json.dump());
        // The moment itself where the server sends it: the player's day is counted from it.
        const char* key =
            QuizCore::JsonReader::Has(reply, "now_timestamp") ? "now_timestamp" : "today_timestamp";
        if (QuizCore::JsonReader::Has(reply, key)) {
            const std::string stamp =
                QuizCore::JsonReader::ValueText(QuizCore::JsonReader::Required(reply, key), key);
            long long value = 0;
            const char* end = stamp.data() + stamp.size();
            const auto [at, error] = std::from_chars(stamp.data(), end, value);
            if (error != std::errc() || at != end) {
                Log::Error(std::string("DailyRewards: ") + key + " \"" + stamp +
                           "\" is not a timestamp");
                // The new amounts have been applied and saved by now and stay in use. Only the
                // stamp is dropped, so currentDate keeps its old value and the day check is
                // skipped.
                return;
            }
            currentDate = value;
            stampLoopTime_ = Platform::Loop::Current().Time();
            hasStamp = true;
        }
    });
    if (read && hasStamp && !QuizCore::UserGameData::isTutorialStart &&
        !NetworkController::isDisconnect)
        CheckRewardDay();
}

}  // namespace QuizView
