// The sync outbox on its own, on the scripted transport and to the frame, with no play controller
// and no board: its hooks are recorded instead. The queued answers' resend and what it leaves
// behind, a balance post held back by it, the pending unlocks before the answers, and the watch
// that sends everything again once the connection is back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "core/SaveFile.h"
#include "core/StoreUserQuestion.h"
#include "core/UserData.h"
#include "net/NetTest.h"
#include "net/NetworkController.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/PurchaseJournal.h"
#include "play/SyncOutbox.h"

namespace {

using NetTesting::Base;
using NetTesting::Reply;
using Platform::Prefs;
using QuizController::PurchaseJournal;
using QuizController::SyncOutbox;
using QuizCore::PrefKeys;

// The resend and the unlock report use separate addresses, so their replies are scripted apart and
// the order of the two requests can be read from the addresses.
const std::string AnswerUrl = Base + "Packages/store_user_answer";
const std::string UnlockUrl = Base + "Packages/unlock_package";
const std::string Stored = R"({"ResultCode":1,"Message":"Stored"})";
// A fixed time, used both in the queued data and in the expected bodies, so that they can be
// compared as exact text.
const std::string Stamp = "2020-03-07T18:00:00";

// The outbox reaches the game's balance through hooks, and here the hooks write into the vectors
// below. A test can thus tell whether a coin change or balance post was asked for, and in which
// frame.
class SyncOutboxTest : public NetTesting::NetTest {
  protected:
    // Tests with a table call TearDown and SetUp again on the same fixture object, so the
    // recorders have to be emptied here or one case would see the entries of the one before.
    void SetUp() override {
        NetTest::SetUp();
        NetworkController::isDisconnect = false;
        QuizCore::UserData::id = "57";
        QuizCore::UserData::coins = 120;
        posts.clear();
        coinChanges.clear();
        taken.clear();
        SyncOutbox::Hooks hooks;
        // The change is recorded but not applied, so UserData::coins stays at 120 whatever the
        // outbox asks for.
        hooks.changeCoins = [this](int delta) { coinChanges.push_back(delta); };
        // Records the frame and leaves the post open. Its end has to be reported through
        // BalancePostEnded, which a test calls itself when it needs it.
        hooks.postBalance = [this] { posts.push_back(loop().FrameCount()); };
        hooks.unlocksTaken = [this](const std::vector<std::string>& ids) { taken = ids; };
        outbox = std::make_unique<SyncOutbox>(std::move(hooks));
    }
    // The outbox goes first, so that it is destroyed before the base fixture takes down what it
    // set up.
    void TearDown() override {
        outbox.reset();
        NetTest::TearDown();
    }

    // Two answers queued as the answer log queues them: in memory, in StoreData.json and with
    // "SaveAnswer" 1.
    void QueueTwo() {
        // The queue lives in three places that must agree: the array in memory, the file and the
        // flag. Question 701 is answered and 702 is skipped.
        StoreUserQuestion::storeAnswerArray = {Entry("701", "0"), Entry("702", "1")};
        ::PostScore queue;
        queue.answer_array = StoreUserQuestion::storeAnswerArray;
        SaveFile::StoreScoreData(queue);
        Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    }
    // Makes a pack entry with a single answer, so two queued questions of pack 7 become two
    // entries in the report. The answer text is derived from the question: 701 gives A701.
    static std::shared_ptr<AnswerArray> Entry(const std::string& question,
                                              const std::string& isSkip) {
        auto answer = std::make_shared<Answers>();
        answer->question_id = question;
        answer->user_answer = "A" + question;
        answer->is_skip = isSkip;
        answer->answered_on = Stamp;
        answer->is_attempt = "1";
        auto entry = std::make_shared<AnswerArray>();
        entry->package_id = "7";
        entry->answer.push_back(answer);
        return entry;
    }
    // The JSON that Entry must turn into, compared character by character. A change to a field or
    // its order in one of the two has to be made in the other.
    static std::string EntryText(const std::string& question, const std::string& isSkip) {
        return R"({"package_id":"7","answer":[{"question_id":")" + question +
               R"(","user_answer":"A)" + question + R"(","is_skip":")" + isSkip +
               R"(","answered_on":")" + Stamp + R"(","is_attempt":"1"}]})";
    }
    // The user id is a bare number while the fields inside the entries are quoted text. The same
    // string serves as the expected request body and as the expected content of the file.
    static std::string TwoQueued() {
        return R"({"user_id":57,"answer_array":[)" + EntryText("701", "0") + "," +
               EntryText("702", "1") + "]}";
    }
    // A purchase of pack 9 for 40 coins in the journal, as the unpacking leaves it.
    static void JournalPurchase(bool charged = true, int coinsBefore = 160) {
        PurchaseJournal::Entry entry;
        entry.unlock = std::make_shared<UnlockedPackage>();
        entry.unlock->package_id = "9";
        entry.unlock->total_question = "30";
        entry.unlock->total_attemping = "0";
        entry.unlock->percentage = "0";
        entry.unlock->hint_coin = "0";
        entry.unlock->unlocked_on = Stamp;
        entry.userId = "57";
        entry.price = 40;
        entry.coinsBefore = coinsBefore;
        entry.charged = charged;
        ASSERT_TRUE(PurchaseJournal::Keep(entry));
    }
    // Mirrors the unlock that JournalPurchase fills in. Price, coinsBefore and the charged mark
    // stay on the device and are not part of the report.
    static std::string UnlockBody() {
        return R"({"user_id":57,"unlock_packages":[{"package_id":"9","total_question":"30",)"
               R"("total_attemping":"0","percentage":"0","hint_coin":"0","unlocked_on":")" +
               Stamp + R"("}]})";
    }
    // The addresses in the order sent, across both kinds of request, which is what shows that the
    // unlocks went before the answers.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (const auto& r : net->Requests()) urls.push_back(r.url);
        return urls;
    }
    // The watch is a repeating call scheduled for the outbox under this name, so asking the loop
    // shows whether it is armed without a getter on the outbox. The name must match the scheduled
    // one.
    bool Watching() const { return Platform::IsInvoking(outbox.get(), "WatchConnection"); }
    // A missing file is turned into a marker text, so one comparison tells a removed file from one
    // with the wrong content.
    std::string StoreData() const {
        return Platform::Files::ReadAll(dataDir() / "StoreData.json").value_or("<missing>");
    }

    std::unique_ptr<SyncOutbox> outbox;
    std::vector<std::int64_t> posts;
    std::vector<int> coinChanges;
    std::vector<std::string> taken;
};

// The queue may be dropped when the server has confirmed it and in no other case here. The table
// also covers a good body under status 503 and a reply that is not JSON, which must both keep the
// answers.
TEST_F(SyncOutboxTest, OnlyAStoredReplyTakesTheQueueOffTheDevice) {
    struct Case {
        const char* name;
        Reply reply;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"stored", Reply::Ok(Stored), true},
        {"stored, code as digit text", Reply::Ok(R"({"ResultCode":"1"})"), true},
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Unknown user"})"), false},
        {"server error", Reply::Status(503, Stored), false},
        {"no connection", Reply::Fail("Couldn't connect to server"), false},
        {"not JSON", Reply::Ok("<html>proxy login</html>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QueueTwo();
        Reply reply = c.reply;
        // The delay of three frames leaves a span in which the resend is still on its way and can
        // be observed.
        net->On(AnswerUrl, reply.AfterFrames(3));
        std::vector<std::int64_t> heard;
        std::vector<bool> outcomes;
        const std::int64_t start = loop().FrameCount();
        outbox->ResendStoredAnswers([&](bool delivered) {
            heard.push_back(loop().FrameCount());
            outcomes.push_back(delivered);
        });
        EXPECT_TRUE(outbox->IsResendingAnswers());
        ASSERT_EQ(Urls(), std::vector<std::string>{AnswerUrl});
        EXPECT_EQ(net->Requests()[0].body, TwoQueued()) << "the whole queue as one report";
        Run(3.0 / 60);
        // The callback runs once, in the frame in which the reply arrives, so three frames of
        // running are enough.
        ASSERT_EQ(heard, std::vector<std::int64_t>{start + 3});
        EXPECT_EQ(outcomes, std::vector<bool>{c.delivered});
        EXPECT_FALSE(outbox->IsResendingAnswers());
        // After delivery the file, the flag and the array are cleared together and no watch is
        // left. Otherwise the three keep both answers and the watch is armed for another try.
        if (c.delivered) {
            EXPECT_EQ(StoreData(), "<missing>");
            EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
            EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
            EXPECT_FALSE(Watching());
        } else {
            EXPECT_EQ(StoreData(), TwoQueued());
            EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
            EXPECT_EQ(StoreUserQuestion::storeAnswerArray.size(), 2u);
            EXPECT_TRUE(Watching()) << "tried again later";
        }
        EXPECT_TRUE(posts.empty()) << "a resend posts no balance of its own";
    }
}

// The second call comes two frames into a resend that takes four. It sends nothing of its own, and
// its callback runs together with the first one when the shared reply arrives.
TEST_F(SyncOutboxTest, ASecondResendWaitsForTheOneOnItsWay) {
    QueueTwo();
    net->On(AnswerUrl, Reply::Ok(Stored).AfterFrames(4));
    std::vector<std::int64_t> heard;
    outbox->ResendStoredAnswers([&](bool) { heard.push_back(loop().FrameCount()); });
    // Read after the call but before a frame has run, so it is still the frame in which the
    // request went out.
    const std::int64_t start = loop().FrameCount();
    Run(2.0 / 60);
    outbox->ResendStoredAnswers([&](bool) { heard.push_back(loop().FrameCount()); });
    Run(10.0 / 60);
    EXPECT_EQ(net->Requests().size(), 1u);
    EXPECT_EQ(heard, (std::vector<std::int64_t>{start + 4, start + 4}));
}

// The post waits for the queued answers to finish, whether they are stored or refused, but not
// without limit. In the stalled case the reply would take 12 seconds and the post goes after 300
// frames, which is 5 seconds at 60 frames a second.
TEST_F(SyncOutboxTest, ABalancePostGoesAtOnceOrWhenTheQueueHasGone) {
    struct Case {
        const char* name;
        bool queued;
        Reply reply;
        int postedAfter;  // frames
        bool logged;      // the post went out with the resend still on its way
    };
    const std::vector<Case> cases = {
        {"nothing queued", false, Reply::Ok(Stored), 0, false},
        {"queued, stored", true, Reply::Ok(Stored).AfterFrames(7), 7, false},
        {"queued, refused", true, Reply::Ok(R"({"ResultCode":0,"Message":"Busy"})").AfterFrames(2),
         2, false},
        {"queued, stalled", true, Reply::Ok(Stored).AfterSeconds(12.0), 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.queued) QueueTwo();
        Reply reply = c.reply;
        net->On(AnswerUrl, reply);
        std::vector<std::int64_t> posted;
        const std::int64_t start = loop().FrameCount();
        outbox->PostBalanceAfterAnswers([&] { posted.push_back(loop().FrameCount()); });
        // A second change meanwhile joins the post that waits: that one carries both.
        Run(1.0 / 60);
        // Made one frame later, while the queued cases are still waiting. The value -1 marks this
        // second callback: it must be missing when a post was already waiting, and present when
        // nothing was queued and both went at once.
        outbox->PostBalanceAfterAnswers([&] { posted.push_back(-1); });
        // Six seconds reach past the limit of 5 seconds but end before the stalled reply at 12, so
        // the post seen there cannot have been set off by the reply.
        Run(6.0);
        if (c.queued) {
            ASSERT_EQ(posted, std::vector<std::int64_t>{start + c.postedAfter});
        } else {
            EXPECT_EQ(posted, (std::vector<std::int64_t>{start, -1})) << "nothing to wait for";
        }
        EXPECT_EQ(log_->Contains("PostGameCoins: the stored answers are still on their way"),
                  c.logged);
        EXPECT_EQ(net->RequestsTo(AnswerUrl).size(), c.queued ? 1u : 0u);
    }
}

// PostBalance calls the owner's hook at once and keeps the callback until BalancePostEnded. The
// callback is given up when it runs, so the second end finds nothing to run.
TEST_F(SyncOutboxTest, WhoWaitsForABalancePostRunsOnceAtItsEnd) {
    int ended = 0;
    outbox->PostBalance([&] { ++ended; });
    ASSERT_EQ(posts.size(), 1u) << "the owner's post";
    EXPECT_EQ(ended, 0);
    outbox->BalancePostEnded();
    EXPECT_EQ(ended, 1);
    // An abandoned post that still reports its end afterwards runs nothing again.
    outbox->BalancePostEnded();
    EXPECT_EQ(ended, 1);
}

// Three ways an unlock report can end. A pack taken is passed to unlocksTaken, a refused pack
// gives its 40 coins back, and both leave the journal and ask for a balance post. If the whole
// report is refused, the purchase stays pending and no post is made.
TEST_F(SyncOutboxTest, PendingUnlocksGoBeforeTheAnswersAndSettleThePurchase) {
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::string> taken;
        std::vector<int> coinChanges;
        std::size_t pendingAfter;
        std::size_t posts;
    };
    const std::vector<Case> cases = {
        {"taken", R"({"ResultCode":1,"Message":"Package unlocked"})", {"9"}, {}, 0, 1},
        {"pack refused", R"({"ResultCode":1,"Message":"ok","refused":["9"]})", {}, {40}, 0, 1},
        {"report refused", R"({"ResultCode":0,"Message":"Busy"})", {}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        JournalPurchase();
        QueueTwo();
        net->On(UnlockUrl, Reply::Ok(c.reply).AfterFrames(4));
        net->On(AnswerUrl, Reply::Ok(Stored).AfterFrames(3));
        const std::int64_t start = loop().FrameCount();
        // An empty callback is accepted. The ten frames that follow cover the 4 of the unlock
        // reply and the 3 of the answer reply, one after the other.
        outbox->ResendStoredAnswers({});
        Run(10.0 / 60);
        ASSERT_EQ(Urls(), (std::vector<std::string>{UnlockUrl, AnswerUrl}));
        EXPECT_EQ(net->Requests()[0].body, UnlockBody());
        EXPECT_EQ(SentAt(0), start);
        // The answers leave in the frame in which the unlock reply arrives, and they do so even
        // when that report was refused.
        EXPECT_EQ(SentAt(1), start + 4) << "the answers once the unlocks' report has ended";
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(coinChanges, c.coinChanges);
        EXPECT_EQ(SyncOutbox::PendingUnlockCount(), c.pendingAfter);
        EXPECT_EQ(posts.size(), c.posts) << "the balance after a price or a refund";
    }
}

// The journal entry is written before the price is taken, so a run can end between the two. With
// 120 coins now, 120 before means the price is still due and -40 is asked for; 160 before means it
// has gone and nothing is taken again.
TEST_F(SyncOutboxTest, APriceAKilledRunDidNotTakeIsTakenBeforeTheReport) {
    struct Case {
        const char* name;
        int coinsBefore;  // the balance the journal saw before the price
        std::vector<int> coinChanges;
    };
    // The balance tells which write landed: still the one before the price, or already less.
    const std::vector<Case> cases = {{"balance before the price", 120, {-40}},
                                     {"price already off the balance", 160, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        JournalPurchase(false, c.coinsBefore);
        // Set after SetUp, which puts the connection back on. Offline, the price is settled
        // without a request, so the two steps can be told apart.
        NetworkController::isDisconnect = true;
        int went = 0;
        outbox->SendPendingUnlocks([&] { ++went; });
        EXPECT_EQ(coinChanges, c.coinChanges);
        EXPECT_EQ(went, 1) << "offline the start-up goes on at once";
        // The purchase is still waiting to be reported, but it is now marked as charged in both
        // cases, so a later start will not take the price a second time.
        ASSERT_EQ(PurchaseJournal::Read("57").size(), 1u);
        EXPECT_TRUE(PurchaseJournal::Read("57")[0].charged);
        EXPECT_TRUE(Watching());
        EXPECT_TRUE(net->Requests().empty());
    }
}

TEST_F(SyncOutboxTest, TheWatchSendsEverythingOnceTheConnectionIsBackThenEnds) {
    JournalPurchase();
    QueueTwo();
    NetworkController::isDisconnect = true;
    // The watch counts its looks from this frame, so the frames expected below are measured from
    // here.
    const std::int64_t armed = loop().FrameCount();
    outbox->ResendWhenOnline();
    net->On(UnlockUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Package unlocked"})"));
    net->On(AnswerUrl, Reply::Ok(Stored));
    Run(3.0);
    EXPECT_TRUE(net->Requests().empty()) << "nothing goes while offline";
    NetworkController::isDisconnect = false;
    // The watch looks every 120 frames from when it was armed.
    Run((armed + 239 - loop().FrameCount()) / 60.0);
    EXPECT_TRUE(net->Requests().empty());
    Run(1.0 / 60);
    ASSERT_EQ(Urls(), std::vector<std::string>{UnlockUrl});
    EXPECT_EQ(SentAt(0), armed + 240);
    // The first request of this look is the unlock report alone. The answers follow once its reply
    // has come, within these three frames.
    Run(3.0 / 60);
    ASSERT_EQ(Urls(), (std::vector<std::string>{UnlockUrl, AnswerUrl}));
    Run(2.0 / 60);
    EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 0u);
    EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
    // Two more seconds reach past the look at frame 360, which finds nothing waiting and ends the
    // watch without another request.
    Run(2.0);
    EXPECT_FALSE(Watching()) << "nothing waits, so the watch has ended";
    EXPECT_EQ(net->Requests().size(), 2u);
}

// After an unlock that failed in play, the retry is held back for a minute. That is 3600 frames,
// which falls exactly on the thirtieth look of the watch.
TEST_F(SyncOutboxTest, AnUnlockNotDeliveredInPlayIsTriedAgainAMinuteLater) {
    JournalPurchase();
    net->On(UnlockUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Package unlocked"})"));
    const std::int64_t failed = loop().FrameCount();
    outbox->UnlockNotDelivered();
    // The watch's looks fall every 120 frames; the first one at least a minute on sends it.
    Run(59.0);
    EXPECT_TRUE(net->Requests().empty());
    Run(2.5);
    ASSERT_EQ(Urls(), std::vector<std::string>{UnlockUrl});
    EXPECT_EQ(SentAt(0), failed + 3600);
}

}  // namespace
