// The daily reward: the day check on the server's timestamp, dated in the player's own time zone
// (pinned here to UTC+05:30 unless a case moves it), the streak through the seven cells, the
// amounts from the server and their cache file, and the coin burst that pays the day's amount once
// as its last coin lands, before the pop-up closes.
#include <nlohmann/json.hpp>

#include "RewardsTest.h"
#include "core/PrefKeys.h"
#include "core/UserGameData.h"
#include "engage/DailyRewardCoinAnimation.h"
#include "engage/DailyRewardController.h"
#include "engage/DailyRewardView.h"
#include "engage/RewardDay.h"
#include "platform/loop/Loop.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"

namespace {

using NetTesting::Reply;
using Platform::Prefs;
using QuizController::DailyRewardController;
using QuizCore::PrefKeys;
using QuizView::DailyRewardView;
using RewardsTesting::Frames;
using RewardsTesting::PostUrl;
using RewardsTesting::RewardsUrl;

// 2026-12-23 and 2026-12-24 in UTC+05:30.
constexpr long long Dec23At2359 = 1798050540;
// 120 seconds after the constant above, yet on the next date in UTC+05:30.
constexpr long long Dec24At0001 = 1798050660;
// Midnight at the start of 23 December in UTC+05:30: adding 19800 seconds gives 1797984000, which
// is exactly 20810 days.
constexpr long long Dec23At0000 = 1797964200;
constexpr long long Day = 86400;

constexpr long long Hour = 3600;
// Offsets are seconds east of UTC, so this one is 19800 and those of America are negative.
constexpr long long India = 5 * Hour + 30 * 60;
constexpr long long Cet = Hour;
constexpr long long Est = -5 * Hour;
constexpr long long Tokyo = 9 * Hour;
// 2026-12-23 00:00 UTC.
constexpr long long Dec23Utc = 1797984000;

// Gives day i + 1 the points 100 + i, as strings. `today` is the start of the server's day and
// `now` the moment of the answer; either is left out of the JSON altogether when it has no value,
// which is how a case gets a reply without a stamp.
std::string RewardsReply(int entries, std::optional<long long> today, const char* code = "1",
                         std::optional<long long> now = std::nullopt) {
    nlohmann::ordered_json reply;
    reply["ResultCode"] = code;
    reply["Message"] = "Reward points";
    reply["reward_points"] = nlohmann::ordered_json::array();
    for (int i = 0; i < entries; ++i)
        reply["reward_points"].push_back({{"point_id", std::to_string(i + 1)},
                                          {"day_count", std::to_string(i + 1)},
                                          {"points", std::to_string(100 + i)}});
    if (today) reply["today_timestamp"] = *today;
    if (now) reply["now_timestamp"] = *now;
    return reply.dump();
}

// Builds the pop-up by hand: seven day cells, the collect button, ten coins and the counter they
// fly to. Tests enter it in two ways: Check() sets the server time directly and runs the day
// check, while tests of the download script replies for RewardsUrl and let the loop run. What is
// collected lives in Prefs, as the time, the zone and the number of days taken, and the tests read
// it back from there.
class DailyRewardTest : public RewardsTesting::RewardsTest {
  protected:
    void SetUp() override {
        RewardsTest::SetUp();
        // A fixed offset whatever the moment, so that results do not depend on the time zone of
        // the machine running the tests.
        DailyRewardController::SetZoneOffset([](long long) { return India; });
        Platform::Scene& s = scene();
        // Lives until SetUp returns and so spans the building of all the objects below.
        Platform::Scene::BuildScope build(s);
        controller = &s.CreateObject("DailyRewardController").AddComponent<DailyRewardController>();
        Platform::GameObject& popUp = s.CreateObject("DailyReward");
        view = &popUp.AddComponent<DailyRewardView>();
        Platform::GameObject& background = popUp.AddChild("Background");
        background.AddComponent<Platform::CanvasGroup>();
        view->backgroundImg = &background;
        for (int i = 0; i < 7; ++i) {
            Platform::GameObject& cell = background.AddChild("Day" + std::to_string(i));
            cell.localPosition = {-600.0f + 200 * float(i), 0, 0};
            auto& day = cell.AddComponent<QuizView::RewardDay>();
            day.canvasGroup = &cell.AddComponent<Platform::CanvasGroup>();
            day.coinValueTxt = &cell.AddChild("Amount").AddComponent<Platform::Text>();
            day.collectedMark = &cell.AddChild("Mark");
            day.collectedMark->SetActive(false);
            day.todayMark = &cell.AddChild("Today");
            day.todayMark->SetActive(false);
            day.coinImage = &cell.AddChild("Coin");
            view->rewardDayObjects.push_back(&day);
            // The defaults run from 10 to 70, well apart from the server's amounts of 100 and up,
            // so a label shows which of the two filled it.
            view->dailyCoinsValue[static_cast<std::size_t>(i)] = 10 * (i + 1);
        }
        Platform::GameObject& collect = background.AddChild("Collect");
        collect.AddComponent<Platform::Image>();
        view->collectButton = &collect.AddComponent<Platform::Button>();
        counter = &s.CreateObject("CoinCounter");
        // Its x of 500 matches none of the cells, which stand at -600 to 600 in steps of 200, so a
        // coin on its way here always changes its x. The flight test relies on that.
        counter->localPosition = {500, 900, 0};
        view->coinButtonObj = counter;
        for (int i = 0; i < 10; ++i) {
            Platform::GameObject& coin = background.AddChild("Coin" + std::to_string(i));
            auto& flight = coin.AddComponent<QuizView::DailyRewardCoinAnimation>();
            flight.dailyRewardView = view;
            // Ten coins share five beat sounds, each used twice. Only the tenth is marked as last,
            // and its landing is what pays the reward.
            flight.soundBeatIndex = i % 5;
            flight.isLast = i == 9;
            coin.SetActive(false);
            view->coinObjects.push_back(&flight);
        }
    }

    // The pop-up opened: its side-open sound, the one sign without a storyboard in the scene.
    bool Opened() const {
        for (const std::string& clip : player.played())
            if (clip == "sideOpen.wav") return true;
        return false;
    }
    // One character for each day from the first to the seventh, so "xxx...." reads as three days
    // collected.
    std::string Marks() const {
        std::string marks;
        for (const QuizView::RewardDay* day : view->rewardDayObjects)
            marks += day->collectedMark->activeSelf() ? 'x' : '.';
        return marks;
    }
    // 'T' on the day the pop-up offers.
    std::string Offered() const {
        std::string marks;
        for (const QuizView::RewardDay* day : view->rewardDayObjects)
            marks += day->todayMark->activeSelf() ? 'T' : '.';
        return marks;
    }
    std::vector<std::string> Amounts() const {
        std::vector<std::string> texts;
        for (const QuizView::RewardDay* day : view->rewardDayObjects)
            texts.push_back(day->coinValueTxt->text);
        return texts;
    }
    // Puts the server's time in place directly, with no download. The list of played sounds is
    // emptied first, so Opened() afterwards speaks of this check alone.
    void Check(long long today) {
        player.ClearPlayed();
        DailyRewardView::currentDate = today;
        view->CheckRewardDay();
    }

    DailyRewardController* controller = nullptr;
    DailyRewardView* view = nullptr;
    Platform::GameObject* counter = nullptr;
};

TEST_F(DailyRewardTest, TheDayIsTheDateInTheGivenZone) {
    EXPECT_EQ(DailyRewardController::LocalDay(Dec24At0001, India) -
                  DailyRewardController::LocalDay(Dec23At2359, India),
              1)
        << "two minutes apart, on two dates";
    EXPECT_EQ(DailyRewardController::LocalDay(Dec23At0000, India),
              DailyRewardController::LocalDay(Dec23At2359, India));
    // In Europe the two moments are 19:29 and 19:31 on 23 December, while in India they lie on
    // either side of midnight.
    EXPECT_EQ(DailyRewardController::LocalDay(Dec24At0001, Cet),
              DailyRewardController::LocalDay(Dec23At2359, Cet))
        << "the same two moments fall on one evening in Europe";
    // The offset is added first and the day is then rounded down. Moment 0 becomes 19800 and lies
    // in day 0; -19801 becomes -1, which must give day -1, where plain integer division would give
    // 0.
    EXPECT_EQ(DailyRewardController::LocalDay(0, India), 0);
    EXPECT_EQ(DailyRewardController::LocalDay(-19801, India), -1) << "before 1970 in that zone";
}

TEST_F(DailyRewardTest, ThePlayersOwnDaysCountAndAZoneChangeNeverPaysTwiceInTwentyHours) {
    struct Case {
        const char* name;
        long long lastZone;  // the device's offset at the last collection
        long long nowZone;   // ...and now
        long long last;      // server times
        long long now;
        int check;
    };
    // The result is -1 for nothing to collect, 0 for a run that starts again and 1 for a streak
    // that goes on. In one zone only the dates count, so twenty minutes across midnight give 1.
    // After a move the hours since the last collection count as well: two hours give -1 although
    // the date is new, 21 hours give 1 and 49 hours give 0. At 21 hours it is already 04:00 on 25
    // December in Tokyo, two dates after the collection on the 23rd in Europe, and the streak
    // still holds.
    const Case cases[] = {
        {"Europe, 19:00 then 20:00 the next evening: the streak goes on", Cet, Cet,
         Dec23Utc + 18 * Hour, Dec23Utc + Day + 19 * Hour, 1},
        {"Europe, 19:00 then 20:00 the same evening: paid once", Cet, Cet, Dec23Utc + 18 * Hour,
         Dec23Utc + 19 * Hour, -1},
        {"America, every morning at 08:00", Est, Est, Dec23Utc + 13 * Hour,
         Dec23Utc + Day + 13 * Hour, 1},
        {"America, 08:00 then 07:00 the next morning", Est, Est, Dec23Utc + 13 * Hour,
         Dec23Utc + Day + 12 * Hour, 1},
        {"a missed day restarts the run", Cet, Cet, Dec23Utc + 18 * Hour,
         Dec23Utc + 2 * Day + 19 * Hour, 0},
        {"23:50 then 00:10 in one zone is the next day", Cet, Cet, Dec23Utc + 22 * Hour + 50 * 60,
         Dec23Utc + 23 * Hour + 10 * 60, 1},
        {"moved to Tokyo: its next date two hours later pays nothing", Cet, Tokyo,
         Dec23Utc + 22 * Hour, Dec23Utc + Day, -1},
        {"moved to Tokyo: 21 hours later the streak goes on", Cet, Tokyo, Dec23Utc + 22 * Hour,
         Dec23Utc + 22 * Hour + 21 * Hour, 1},
        {"moved to America: back a date, nothing", Cet, Est, Dec23Utc + 8 * Hour,
         Dec23Utc + 9 * Hour, -1},
        {"moved: past 48 hours the run restarts", Cet, Tokyo, Dec23Utc + 22 * Hour,
         Dec23Utc + 22 * Hour + 49 * Hour, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda captures a copy, so the installed offset function does not refer to the
        // loop's case.
        const long long nowZone = c.nowZone;
        DailyRewardController::SetZoneOffset([nowZone](long long) { return nowZone; });
        // The zone of the last collection is passed in, while the present one comes from the
        // function set above.
        EXPECT_EQ(DailyRewardController::DayCheck(c.now, c.last, c.lastZone), c.check);
    }
}

TEST_F(DailyRewardTest, SummerTimeIsNoZoneChange) {
    // Europe's clocks go back at 01:00 UTC on 25 October 2026.
    constexpr long long Oct25At0100 = 1792890000;
    // The offset is asked for a given moment, which lets the day check tell a clock change from a
    // journey: for the time of the last collection this function still answers two hours.
    DailyRewardController::SetZoneOffset(
        [](long long t) { return t < Oct25At0100 ? 2 * Hour : Hour; });
    // Collected at 23:00 summer time, then at 08:00 winter time ten hours later: the next date,
    // in the same zone.
    const long long last = Oct25At0100 - 4 * Hour;
    // The offsets at the two moments differ by an hour. Compared by themselves they would look
    // like a move, and ten hours after the last collection a move pays nothing.
    EXPECT_EQ(DailyRewardController::DayCheck(Oct25At0100 + 6 * Hour, last, 2 * Hour), 1);
}

TEST_F(DailyRewardTest, TheDayCheckFollowsTheStreak) {
    struct Case {
        const char* name;
        const char* playDate;  // "" = never collected
        int rewardDay;
        long long today;
        int days;
        int rewardDayAfter;
        bool revealReward;  // no pop-up
        const char* marks;
        const char* offered;  // the day marked as today's
    };
    const std::string dec23 = std::to_string(Dec23At2359);
    // RewardDay counts the days collected and is also the index of the next cell, so 3 marks three
    // cells and offers the fourth. After a full week it is 7, which has no cell, and the check
    // brings it back to 6. A stamp that is no number is treated like none at all. These cases
    // store no PlayZone, and the one two minutes past midnight still continues the streak.
    const Case cases[] = {
        {"the first ever check", "", 0, Dec23At2359, 0, 0, false, ".......", "T......"},
        {"the same server day", dec23.c_str(), 1, Dec23At0000, -1, 1, true, ".......", ""},
        {"the next date two minutes later", dec23.c_str(), 3, Dec24At0001, 1, 3, false, "xxx....",
         "...T..."},
        {"the eighth day of a full week", dec23.c_str(), 7, Dec23At2359 + Day, 1, 6, false,
         "xxxxxx.", "......T"},
        {"a gap of two days", dec23.c_str(), 4, Dec23At2359 + 2 * Day, 0, 0, false, ".......",
         "T......"},
        {"a stamp in the future", dec23.c_str(), 2, Dec23At2359 - Day, -1, 2, true, ".......", ""},
        {"a damaged stamp", "yesterday", 5, Dec23At2359, 0, 0, false, ".......", "T......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The first frame puts the default amounts on the cells, so it has to run before the
        // check.
        loop().Step();
        if (*c.playDate) Prefs::SetString(PrefKeys::PlayDate, c.playDate);
        Prefs::SetInt(PrefKeys::RewardDay, c.rewardDay);
        // Marks left by an earlier opening in the same run.
        for (QuizView::RewardDay* day : view->rewardDayObjects) day->CollectReward();
        // The check has to clear the marks set above before it puts its own: the first case
        // expects none, though all seven cells were marked.
        Check(c.today);
        EXPECT_EQ(controller->days, c.days);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::RewardDay), c.rewardDayAfter);
        EXPECT_EQ(DailyRewardController::isRevealReward, c.revealReward);
        EXPECT_EQ(Opened(), !c.revealReward);
        // When the pop-up stays shut, the marks keep whatever the earlier opening left, so the
        // table's last two columns are not compared for those cases.
        if (!c.revealReward) {
            EXPECT_EQ(Marks(), c.marks);
            EXPECT_EQ(Offered(), c.offered);
            EXPECT_EQ(view->currentRewardDay,
                      view->rewardDayObjects[std::size_t(c.rewardDayAfter)]);
        }
    }
}

TEST_F(DailyRewardTest, TheEighthDayOffersTheSeventhAmountAgainAndCollectingMakesItSeven) {
    loop().Step();
    Prefs::SetString(PrefKeys::PlayDate, std::to_string(Dec23At2359));
    Prefs::SetInt(PrefKeys::RewardDay, 7);
    Check(Dec24At0001);
    ASSERT_EQ(view->currentRewardDay, view->rewardDayObjects[6]);
    // The seventh default, 10 * 7. From here on a player who keeps the streak gets this amount
    // every day.
    EXPECT_EQ(view->currentRewardDay->rewardCoins, 70);
    view->OnRewardClickEvent();
    // The check brought the count down to 6 and collecting raises it to 7 again, so it never
    // passes the number of cells.
    EXPECT_EQ(Prefs::GetInt(PrefKeys::RewardDay), 7);
    EXPECT_EQ(Prefs::GetString(PrefKeys::PlayDate), std::to_string(Dec24At0001));
    // An hour later, at 01:01 on the same date, so nothing is offered.
    Check(Dec24At0001 + 3600);
    EXPECT_FALSE(Opened()) << "collected today";
}

TEST_F(DailyRewardTest, TenCoinsFlyAndTheLastPaysTheDaysAmountOnceBeforeThePopUpCloses) {
    loop().Step();
    Check(Dec23At2359);  // the first ever check: day 1, 10 coins
    ASSERT_EQ(view->currentRewardDay, view->rewardDayObjects[0]);
    view->ViewAppeared();
    ASSERT_TRUE(view->collectButton->interactable);
    std::vector<std::int64_t> balanceFrames;
    // Records the frame of each balance change, which shows both how many payments there were and
    // exactly when they came.
    QuizController::GameplayController::coinsUpdate.Add(
        [&](int) { balanceFrames.push_back(loop().FrameCount()); });
    // Taken before the tap, while nothing moves, as the point from which the coins must set out.
    const Platform::Vec3 start = view->rewardDayObjects[0]->coinImage->WorldPosition();
    const std::int64_t tap = loop().FrameCount();
    player.ClearPlayed();
    Press(&view->collectButton->gameObject());
    EXPECT_FALSE(view->collectButton->interactable) << "one collection per opening";
    // A second tap while the coins fly. The count below stays at 1 and the balance rises only
    // once, so it does nothing.
    Press(&view->collectButton->gameObject());
    EXPECT_EQ(Prefs::GetInt(PrefKeys::RewardDay), 1);
    EXPECT_EQ(Prefs::GetString(PrefKeys::PlayDate), std::to_string(Dec23At2359));

    Platform::GameObject& tenth = view->coinObjects[9]->gameObject();
    EXPECT_TRUE(tenth.activeSelf());
    EXPECT_EQ(tenth.WorldPosition().x, start.x) << "every coin starts at the day's coin";
    // The tenth coin sets out after 2.8 s and flies for 0.4 s, landing at 3.2 s. The runs below
    // stop one frame before and one frame after each of these points.
    Run(2.8);
    EXPECT_EQ(tenth.WorldPosition().x, start.x) << "the tenth still waits at 2.8 s";
    Run(1.0 / 60);
    EXPECT_NE(tenth.WorldPosition().x, start.x) << "and moves right after";
    EXPECT_TRUE(balanceFrames.empty());
    // One frame of the flight has already run and one is held back, so the clock now stands one
    // frame short of 3.2 s.
    Run(0.4 - 2.0 / 60);
    EXPECT_TRUE(tenth.activeSelf()) << "one frame before it lands";
    EXPECT_EQ(QuizCore::UserData::coins, 100);
    Run(1.0 / 60);
    EXPECT_FALSE(tenth.activeSelf());
    EXPECT_EQ(balanceFrames, std::vector<std::int64_t>{tap + Frames(3.2)});
    // The starting balance of 100 plus the 10 coins of the first cell.
    EXPECT_EQ(QuizCore::UserData::coins, 110);
    EXPECT_EQ(net->RequestsTo(PostUrl).size(), 1u) << "the balance is sent";
    EXPECT_EQ(std::count(player.played().begin(), player.played().end(), "sideClose.wav"), 0);
    // The closing comes 0.1 s after the payment; stopping one frame early proves the order, with
    // the coins paid first and the pop-up closed after.
    Run(0.1 - 1.0 / 60);
    EXPECT_EQ(std::count(player.played().begin(), player.played().end(), "sideClose.wav"), 0);
    Run(1.0 / 60);
    EXPECT_EQ(std::count(player.played().begin(), player.played().end(), "sideClose.wav"), 1)
        << "the pop-up closes at 3.3 s";
    Run(2.0);
    EXPECT_EQ(QuizCore::UserData::coins, 110) << "paid once";
    EXPECT_EQ(balanceFrames.size(), 1u);
    // Each coin plays one beat, so ten beats mean that none of the ten flights was skipped or run
    // twice.
    int beats = 0;
    for (const std::string& clip : Played())
        if (clip.rfind("coinBeat", 0) == 0) ++beats;
    EXPECT_EQ(beats, 10);
}

TEST_F(DailyRewardTest, TheServersTableSetsTheCellsAndItsCacheAndItsStampOpensThePopUp) {
    struct Case {
        const char* name;
        int entries;
        std::optional<long long> today;
        bool tutorial;
        std::vector<std::string> amounts;
        bool opens;
    };
    const Case cases[] = {
        {"five entries leave the last two cells alone",
         5,
         Dec23At2359,
         false,
         {" +100", " +101", " +102", " +103", " +104", " +60", " +70"},
         true},
        {"nine entries fill the week and no more",
         9,
         Dec23At2359,
         false,
         {" +100", " +101", " +102", " +103", " +104", " +105", " +106"},
         true},
        {"no stamp opens nothing",
         7,
         std::nullopt,
         false,
         {" +100", " +101", " +102", " +103", " +104", " +105", " +106"},
         false},
        {"nor during the tutorial",
         7,
         Dec23At2359,
         true,
         {" +100", " +101", " +102", " +103", " +104", " +105", " +106"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Set once the fixture is new and before the first frame, so it already holds when the
        // table arrives.
        QuizCore::UserGameData::isTutorialStart = c.tutorial;
        net->On(RewardsUrl, Reply::Ok(RewardsReply(c.entries, c.today)));
        Run(1.0 / 60);
        EXPECT_EQ(Amounts()[0], " +10") << "the defaults until the table arrives";
        // Together with the frame above this takes the clock just past 1.5 s, by which time the
        // one request has gone out; the tenth of a second after it lets the reply in.
        Run(1.5);
        ASSERT_EQ(net->RequestsTo(RewardsUrl).size(), 1u);
        Run(0.1);
        EXPECT_EQ(Amounts(), c.amounts);
        EXPECT_EQ(Opened(), c.opens);
        // The cache is written by the game and is no copy of the reply: it has its own message and
        // at most seven entries. It also leaves out the server's stamp, so amounts read from it
        // later bring no day that could open the pop-up.
        const auto cache = Platform::Files::ReadAll(dataDir() / "DailyReward.json");
        ASSERT_TRUE(cache);
        const auto json = nlohmann::json::parse(*cache);
        EXPECT_EQ(json["ResultCode"], "1");
        EXPECT_EQ(json["Message"], "Packages list");
        EXPECT_FALSE(json.contains("today_timestamp"));
        EXPECT_EQ(json["reward_points"].size(), std::size_t(std::min(c.entries, 7)));
        EXPECT_EQ(json["reward_points"][0]["points"], "100");
        if (c.entries > 7) {
            // Nine entries less the seven cells leaves the 2 in the message.
            EXPECT_TRUE(Logged("DailyRewards: 2 entries after the seventh day are not shown"));
        }
    }
}

TEST_F(DailyRewardTest, ATableLateForTheTutorialsCheckPaysDayOneOnce) {
    // The first request fails and the second, made by hand further down, succeeds. Its two stamps
    // differ on purpose: the day begins at 00:00 and the moment is 23:49, so the stored value
    // shows which of them was used.
    net->On(RewardsUrl, Reply::Fail("connection refused"));
    net->On(RewardsUrl, Reply::Ok(RewardsReply(7, Dec23At0000, "1", Dec23At2359 - 600)));
    Run(1.7);
    ASSERT_EQ(DailyRewardView::currentDate, 0);
    // The tutorial ends; its check a second later finds no server day yet.
    player.ClearPlayed();
    // A current date of 0 means that no server time is known. The check then opens nothing and
    // stores nothing, so the first day is still there to be collected once the table arrives.
    view->CheckRewardDay();
    EXPECT_FALSE(Opened());
    EXPECT_EQ(Prefs::GetString(PrefKeys::PlayDate), "");
    // Without an offered day the click must not count as a collection, or day one would be lost
    // unpaid.
    view->OnRewardClickEvent();
    EXPECT_EQ(Prefs::GetInt(PrefKeys::RewardDay), 0) << "nothing to collect";

    // The table comes after all: day 1, once.
    view->DownloadDailyRewards();
    Run(0.1);
    ASSERT_TRUE(Opened());
    EXPECT_EQ(view->currentRewardDay, view->rewardDayObjects[0]);
    view->OnRewardClickEvent();
    // Longer than the 3.2 s after which the last coin pays.
    Run(3.5);
    EXPECT_EQ(Prefs::GetString(PrefKeys::PlayDate), std::to_string(Dec23At2359 - 600))
        << "the moment, not the start of the server's day";
    EXPECT_EQ(Prefs::GetInt(PrefKeys::PlayZone), India);
    // The starting 100 plus the 100 points that the table gives for day one, in place of the
    // default 10.
    EXPECT_EQ(QuizCore::UserData::coins, 100 + 100);
    // Ten minutes after the collection and still 23 December in the stored zone.
    Check(Dec23At2359);
    EXPECT_FALSE(Opened()) << "the same day";
}

TEST_F(DailyRewardTest, AGameLeftRunningOffersTheNextDaysRewardWhenTheDayTurns) {
    // Collected at 23:57; the game stays open past midnight.
    Prefs::SetString(PrefKeys::PlayDate, std::to_string(Dec23At2359 - 120));
    Prefs::SetInt(PrefKeys::PlayZone, India);
    Prefs::SetInt(PrefKeys::RewardDay, 2);
    // This reply sets the clock to 23:58:30, and it runs on from there with the loop. The next
    // reply is the one given after midnight: it carries the new day's start and a moment two
    // minutes past 00:00.
    net->On(RewardsUrl, Reply::Ok(RewardsReply(7, Dec23At0000, "1", Dec23At2359 - 30)));
    net->On(RewardsUrl, Reply::Ok(RewardsReply(7, Dec23At0000 + Day, "1", Dec24At0001 + 60)));
    // The pop-up is hidden, as it is while the player does something else; the watch for the new
    // day has to run all the same.
    view->SetVisible(false);
    Run(1.6);
    ASSERT_EQ(net->RequestsTo(RewardsUrl).size(), 1u);
    EXPECT_FALSE(Opened()) << "collected today";
    // The 1.6 s already run are taken off, so this ends just after the first check for a new day,
    // with midnight still ahead. The next full interval carries the clock past it.
    Run(DailyRewardView::DayTurnCheckSeconds - 1.6 + 0.1);
    EXPECT_EQ(net->RequestsTo(RewardsUrl).size(), 1u) << "23:59:30 is still the same day";
    Run(DailyRewardView::DayTurnCheckSeconds);
    ASSERT_EQ(net->RequestsTo(RewardsUrl).size(), 2u) << "past midnight: the server is asked";
    Run(0.1);
    EXPECT_TRUE(Opened());
    // Two days are collected, so the third cell, index 2, is the one on offer.
    EXPECT_EQ(view->currentRewardDay, view->rewardDayObjects[2]) << "the streak goes on";
}

TEST_F(DailyRewardTest, OfflineTheCachedAmountsShowAndThePopUpStaysShut) {
    const std::string cached = R"({"ResultCode":"1","Message":"Packages list","reward_points":[)"
                               R"({"point_id":"1","day_count":"1","points":"5","created_on":""},)"
                               R"({"point_id":"2","day_count":"2","points":"6","created_on":""}]})";
    // In place before the first frame, so it is there when the view comes to read it.
    ASSERT_TRUE(Platform::Files::WriteAtomic(dataDir() / "DailyReward.json", cached));
    NetworkController::isDisconnect = true;
    Run(1.7);
    EXPECT_TRUE(net->RequestsTo(RewardsUrl).empty());
    EXPECT_EQ(Amounts()[0], " +5");
    EXPECT_EQ(Amounts()[1], " +6");
    // The cache names two days only; the third cell keeps its default, just as with a short table
    // from the server.
    EXPECT_EQ(Amounts()[2], " +30");
    EXPECT_FALSE(Opened());
    EXPECT_EQ(Platform::Files::ReadAll(dataDir() / "DailyReward.json"), cached)
        << "written back as it was read";
}

TEST_F(DailyRewardTest, AFailedOrRefusedTableChangesNothing) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "transfer error");
        TearDown();
        SetUp();
        // On before the request, so that its being off at the end shows that the transfer error
        // cleared it.
        loading->EnableLoading(true);
        // The refused reply is complete, with seven amounts and a valid stamp, so only its result
        // code can be what keeps the amounts, the cache and the pop-up as they were.
        net->On(RewardsUrl, refused ? Reply::Ok(RewardsReply(7, Dec23At2359, "0"))
                                    : Reply::Fail("connection refused"));
        Run(1.7);
        EXPECT_EQ(Amounts()[0], " +10");
        EXPECT_FALSE(Opened());
        EXPECT_FALSE(Platform::Files::Exists(dataDir() / "DailyReward.json"));
        EXPECT_EQ(DailyRewardView::currentDate, 0);
        // The indicator is checked for the transfer error alone; the refused case makes no
        // statement about it.
        if (!refused) {
            EXPECT_FALSE(loading->loadingOject->activeSelf());
        }
    }
}

}  // namespace
