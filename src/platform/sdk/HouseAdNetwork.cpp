/*
 * Runs timed ad loads and keeps at most one ad on screen. LoadAd moves an ad to Loading and
 * settles it after `loadSeconds`; Show needs the Loaded state and a presenter that accepts the ad,
 * and Close ends the showing. Timers and delayed reports go through Invoke on the frame loop, and
 * each state change is made before its event is raised, so a handler sees the new state. The
 * file-level variables are shared by all ads: the forced failures, the ad on screen and the day's
 * video count, which CountFor reads when a rewarded load settles and CountOne raises when a video
 * opens.
 */
#include "platform/sdk/HouseAdNetwork.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Prefs.h"

namespace Platform {

double HouseAdNetwork::loadSeconds = HouseAdNetwork::DefaultLoadSeconds;
int HouseAdNetwork::videosPerDay = HouseAdNetwork::DefaultVideosPerDay;
std::function<bool()> HouseAdNetwork::isOnline;
std::function<long long()> HouseAdNetwork::today;
std::function<bool(HouseAd&)> HouseAdNetwork::present;
std::function<HouseAdCreative()> HouseAdNetwork::creative;

namespace {

// The day's count of opened videos is kept with the preferences, so a restart does not reset it.
constexpr const char* VideoDayKey = "HouseAdsDay";
constexpr const char* VideoCountKey = "HouseAdsVideos";

std::string appId;
bool initialized = false;
// Forced failures still to be handed out. They are used up when a load settles, not when LoadAd is
// called, and an empty `failUnit` matches every unit.
int failLoads = 0;
std::string failMessage;
std::string failUnit;
HouseAd* showing = nullptr;
HouseBanner* banner = nullptr;
// Without a preference store (a bare test scene) the count lives here.
long long memoryDay = -1;
int memoryCount = 0;

// A count belongs to one day only: if the stored day differs from the one asked for, the answer is
// 0, so the count starts over at midnight without a timer.
int CountFor(long long day) {
    if (Prefs::IsOpen()) {
        if (Prefs::GetString(VideoDayKey) != std::to_string(day)) return 0;
        return Prefs::GetInt(VideoCountKey);
    }
    return memoryDay == day ? memoryCount : 0;
}

// The old count must be read before the day is stored. After 20 videos yesterday, CountFor(today)
// gives 0 and 1 is written; with the day stored first it would read 20 and write 21. The copy in
// memory is kept as well, for when the store is closed later in the run.
void CountOne(long long day) {
    const int count = CountFor(day) + 1;
    if (Prefs::IsOpen()) {
        Prefs::SetString(VideoDayKey, std::to_string(day));
        Prefs::SetInt(VideoCountKey, count);
    }
    memoryDay = day;
    memoryCount = count;
}

}  // namespace

const Platform::StaticState::Reset HouseAdNetwork::registered{&HouseAdNetwork::Reset};

void HouseAdNetwork::Reset() {
    loadSeconds = DefaultLoadSeconds;
    videosPerDay = DefaultVideosPerDay;
    isOnline = nullptr;
    today = nullptr;
    present = nullptr;
    creative = nullptr;
    appId.clear();
    initialized = false;
    failLoads = 0;
    failMessage.clear();
    failUnit.clear();
    showing = nullptr;
    memoryDay = -1;
    memoryCount = 0;
}

void HouseAdNetwork::Initialize(std::string id) {
    appId = std::move(id);
    initialized = true;
    Log::Info("House ads: initialised for " + appId);
}

bool HouseAdNetwork::IsInitialized() {
    return initialized;
}

const std::string& HouseAdNetwork::AppId() {
    return appId;
}

void HouseAdNetwork::FailNextLoads(int count, std::string message, std::string unitId) {
    failLoads = count;
    failMessage = std::move(message);
    failUnit = std::move(unitId);
}

int HouseAdNetwork::VideosShownToday() {
    return CountFor(Today());
}

HouseAd* HouseAdNetwork::Showing() {
    return showing;
}

// Whole hours divided by 24 with the fraction dropped: 49 hours after the epoch is day 2.
long long HouseAdNetwork::Today() {
    if (today) return today();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::hours>(since).count() / 24;
}

HouseAd::HouseAd(HouseAdKind kind, std::string unitId) : kind_(kind), unitId_(std::move(unitId)) {}

HouseAd::~HouseAd() {
    StaticState::Release(showing, this);
    // Pending timers capture `this`, so they must not outlive the ad. An ad may be destroyed when
    // no loop exists any more, hence the check.
    if (Loop::HasCurrent()) CancelInvoke(this);
}

void HouseAd::LoadAd() {
    // An ad that is Loaded or Done may be loaded again; it then cannot be shown until the new load
    // succeeds.
    if (state_ == State::Loading || state_ == State::Showing) return;
    state_ = State::Loading;
    Invoke(this, "Load", HouseAdNetwork::loadSeconds, [this] {
        std::string error;
        // The first reason that applies wins, and an empty `error` means the load succeeded. A
        // forced failure is therefore spent even while offline, but not before Initialize.
        if (!initialized) {
            error = "The network is not initialised";
        } else if (failLoads > 0 && (failUnit.empty() || failUnit == unitId_)) {
            --failLoads;
            error = failMessage;
        } else if (HouseAdNetwork::isOnline && !HouseAdNetwork::isOnline()) {
            error = "No connection";
        } else if (kind_ == HouseAdKind::Rewarded &&
                   CountFor(HouseAdNetwork::Today()) >= HouseAdNetwork::videosPerDay) {
            error = "No fill: today's " + std::to_string(HouseAdNetwork::videosPerDay) +
                    " videos have been watched";
        }
        if (!error.empty()) {
            // Idle before the event, so that a handler may call LoadAd again at once; in Loading
            // that call would be ignored.
            state_ = State::Idle;
            OnAdFailedToLoad.Invoke(error);
            return;
        }
        state_ = State::Loaded;
        OnAdLoaded.Invoke();
    });
}

void HouseAd::Show() {
    if (state_ != State::Loaded) {
        Finish("FailedToShow", [this] { OnAdFailedToShow.Invoke("The ad is not loaded"); });
        return;
    }
    // The refused ad stays Loaded and can be shown once the other one has closed.
    if (showing) {
        Finish("FailedToShow", [this] { OnAdFailedToShow.Invoke("Another ad is on screen"); });
        return;
    }
    // Filled in before the presenter is asked, since the presenter is handed this ad.
    creative_ = HouseAdNetwork::creative ? HouseAdNetwork::creative()
                                         : HouseAdCreative{Picture(), "Marlowen"};
    if (!HouseAdNetwork::present || !HouseAdNetwork::present(*this)) {
        Finish("FailedToShow", [this] { OnAdFailedToShow.Invoke("Nothing can show the ad"); });
        return;
    }
    state_ = State::Showing;
    StaticState::Claim(showing, this);
    paid_ = false;
    if (kind_ == HouseAdKind::Rewarded) {
        // Counted on opening, so a video closed before it pays still uses up one of the day's.
        CountOne(HouseAdNetwork::Today());
        payAt_ = Loop::Current().Time() + HouseAdNetwork::CountdownSeconds;
        Invoke(this, "Earn", HouseAdNetwork::CountdownSeconds, [this] { Earn(); });
    }
    OnAdOpening.Invoke();
}

int HouseAd::SecondsLeft() const {
    if (kind_ != HouseAdKind::Rewarded || paid_ || state_ != State::Showing) return 0;
    // The tiny subtraction keeps rounding noise from adding a second: 5.0000000001 left gives 5,
    // not 6, while 2.3 left gives 3. Until Earn has run the answer is at least 1, even if the
    // clock has already reached `payAt_`.
    const double left = std::ceil(payAt_ - Loop::Current().Time() - 1e-9);
    return left < 1 ? 1 : static_cast<int>(left);
}

void HouseAd::Earn() {
    if (state_ != State::Showing) return;
    paid_ = true;
    OnUserEarnedReward.Invoke();
}

void HouseAd::Close() {
    if (state_ != State::Showing) return;
    // Without this the reward would still be due after an early close. The screen is then freed
    // before OnAdClosed, so a handler can show another ad straight away.
    CancelInvoke(this, "Earn");
    state_ = State::Done;
    StaticState::Release(showing, this);
    OnAdClosed.Invoke();
}

void HouseAd::LeaveApplication() {
    if (state_ == State::Showing) OnAdLeavingApplication.Invoke();
}

void HouseAd::Finish(std::string name, std::function<void()> event) {
    // Reported a frame step later than the call, as an SDK reports from its own thread.
    Invoke(this, std::move(name), 0, std::move(event));
}

HouseBanner::HouseBanner(std::string unitId) : unitId_(std::move(unitId)) {
    StaticState::Claim(banner, this);
}

HouseBanner::~HouseBanner() {
    StaticState::Release(banner, this);
}

HouseBanner* HouseBanner::Current() {
    return banner;
}

}  // namespace Platform
