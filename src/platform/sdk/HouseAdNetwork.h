#pragma once
// The local advertising network the game's ads run on: house ads, cards that promote the game's
// own packs. It plays the part of an ad SDK. Initialised with an application id, it loads rewarded
// videos and interstitials by unit id after a set time (or fails them on demand, for tests), shows
// them through a presenter that the game draws, and reports every event on the frame loop, in the
// frame the event happens. A rewarded video counts down from five seconds and pays when the count
// reaches zero; closed before that it pays nothing. Videos load only while online and at most
// `videosPerDay` times a day.
#include <functional>
#include <string>

#include "platform/loop/Event.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Picture.h"

namespace Platform {

class HouseAd;

// What a card promotes; the game fills it in.
struct HouseAdCreative {
    Picture picture;
    std::string title;
};

class HouseAdNetwork {
  public:
    HouseAdNetwork() = delete;

    static constexpr double CountdownSeconds = 5.0;
    static constexpr double DefaultLoadSeconds = 1.0;
    static constexpr int DefaultVideosPerDay = 20;

    // Seconds from LoadAd() to its loaded or failed event.
    static double loadSeconds;
    // Rewarded videos that may open in one day; a load beyond it fails.
    static int videosPerDay;
    // Whether a load can reach the network; unset counts as online.
    static std::function<bool()> isOnline;
    // The number of the current day; unset: days since 1970-01-01 on the system clock, UTC.
    static std::function<long long()> today;
    // Takes the ad to show; returns false when nothing can show it (the ad then fails to show).
    // The presenter watches Showing() to learn when the card ends.
    static std::function<bool(HouseAd&)> present;
    // What the next card promotes; unset: an empty card with the network's name.
    static std::function<HouseAdCreative()> creative;

    static void Initialize(std::string appId);
    static bool IsInitialized();
    static const std::string& AppId();
    // The next `count` loads fail with `message`: of the unit `unitId`, or of any unit.
    static void FailNextLoads(int count, std::string message = "No fill", std::string unitId = {});
    // Rewarded videos opened on the current day.
    static int VideosShownToday();
    // The ad on screen, or null.
    static HouseAd* Showing();

  private:
    friend class HouseAd;
    static long long Today();
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

enum class HouseAdKind { Rewarded, Interstitial };

// One ad by unit id. Load it, wait for OnAdLoaded, Show it once; load a new one for the next
// show. Destroying an ad on screen takes its card away without a closed event.
class HouseAd {
  public:
    HouseAd(HouseAdKind kind, std::string unitId);
    ~HouseAd();
    HouseAd(const HouseAd&) = delete;
    HouseAd& operator=(const HouseAd&) = delete;

    Event<> OnAdLoaded;
    Event<const std::string&> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<const std::string&> OnAdFailedToShow;
    Event<> OnUserEarnedReward;
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;

    void LoadAd();
    bool IsLoaded() const { return state_ == State::Loaded; }
    void Show();

    HouseAdKind kind() const { return kind_; }
    const std::string& unitId() const { return unitId_; }
    const HouseAdCreative& creative() const { return creative_; }
    bool IsShowing() const { return state_ == State::Showing; }
    // Whole seconds still to count down, rounded up (5 .. 1), 0 once paid or for an interstitial.
    int SecondsLeft() const;
    bool HasPaid() const { return paid_; }

    // The player's close button.
    void Close();
    // The player tapped the card to open what it promotes.
    void LeaveApplication();

  private:
    enum class State { Idle, Loading, Loaded, Showing, Done };
    void Finish(std::string name, std::function<void()> event);
    void Earn();

    HouseAdKind kind_;
    std::string unitId_;
    State state_ = State::Idle;
    bool paid_ = false;
    double payAt_ = 0;
    HouseAdCreative creative_;
};

// The strip at the bottom of the screen; it holds no ad until the game asks for one (it never
// does), and is only shown or hidden.
class HouseBanner {
  public:
    explicit HouseBanner(std::string unitId);
    ~HouseBanner();
    HouseBanner(const HouseBanner&) = delete;
    HouseBanner& operator=(const HouseBanner&) = delete;

    void Show() { shown_ = true; }
    void Hide() { shown_ = false; }
    bool IsShown() const { return shown_; }
    const std::string& unitId() const { return unitId_; }

    // The banner created last and still alive, or null: what the screen draws.
    static HouseBanner* Current();

  private:
    std::string unitId_;
    bool shown_ = true;
};

}  // namespace Platform
