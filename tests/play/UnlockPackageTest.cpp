// The unlock report after the unpacking: the price taken first and posted, the report's bytes, the
// move to the started packs and the question list that opens the game; and the pending unlock
// kept when the report does not get through, resent under the user who paid, counted once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/SaveFile.h"
#include "net/UserController.h"
#include "platform/store/Prefs.h"
#include "play/DownloadFixture.h"

using namespace PlayTesting;
using QuizController::GameplayController;
using QuizController::SyncOutbox;
using QuizCore::PackageListData;

namespace {

// Carries the pack named space from the tap through download and unpacking, and gives the tests
// two views of the outcome: the bodies sent to one address and the pending file on disk. Replies
// to the coin, unlock and question requests are best set before DownloadAndUnpack, since those
// requests follow the unpacking without another call.
class UnlockPackageTest : public DownloadFixture {
  protected:
    // The archive arrives in the next frame and is unpacked.
    void DownloadAndUnpack(int kind = 0) {
        // The reply has to be in place before Open sends the request. Kind 0 opens a pack not yet
        // unlocked, kind 1 one from the started packs.
        net->On(ArchiveUrl, Reply::Ok(archive));
        Open(kind);
        FinishUnpacking();
    }
    std::vector<std::string> BodiesTo(const std::string& url) const {
        std::vector<std::string> bodies;
        for (const auto& r : net->RequestsTo(url)) bodies.push_back(r.body);
        return bodies;
    }
    std::string Pending() const {
        return Platform::Files::ReadAll(dataDir() / "PendingUnlocks.dat").value_or("<none>");
    }
};

TEST_F(UnlockPackageTest, LockedPackCostsItsPriceAfterUnpackingThenReportsAndOpens) {
    std::vector<int> coinsBeforeUnpacked;
    // The pack costs 40, so 100 coins become 60, and the server's reply confirms the same balance.
    net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
    // Two frames of delay on each reply leave a gap in which the state between request and answer
    // can be checked.
    net->On(UnlockUrl, Reply::Ok(UnlockedReply).AfterFrames(2));
    net->On(QuestionsUrl, Reply::Ok(SpaceList).AfterFrames(2));
    net->On(ArchiveUrl, Reply::Ok(archive));
    Open(0);
    loop().RunFrames(30);
    EXPECT_EQ(QuizCore::UserData::coins, 100) << "nothing taken while downloading";
    FinishUnpacking();
    EXPECT_EQ(QuizCore::UserData::coins, 60);
    EXPECT_EQ(coinEvents, std::vector<int>{60});
    ASSERT_EQ(Urls(), (std::vector<std::string>{ArchiveUrl, CoinsUrl, UnlockUrl}))
        << "the coin post first, then the unlock report";
    EXPECT_EQ(net->Requests()[1].body, R"({"user_id" : 57,"coins" : 60,"score" : 32})");
    const auto& report = net->Requests()[2];
    EXPECT_EQ(report.method, Platform::HttpMethod::Post);
    EXPECT_EQ(report.body, UnlockBody("57", "9", "30"));
    EXPECT_EQ(report.headers,
              (std::vector<Platform::HttpHeader>{{"Content-Type", "application/json"}}));
    // Until the unlock reply arrives the pack stays among those not unlocked and the game does not
    // go on, even though the coins are already gone.
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(PackageListData::allPackageList.size(), 1u);

    // The unlock reply lands within these two frames; the pack then goes to the back of the
    // started packs and the question list is requested without further waiting.
    loop().RunFrames(2);
    EXPECT_TRUE(PackageListData::allPackageList.empty());
    ASSERT_EQ(PackageListData::yourPackageList.size(), 2u);
    EXPECT_EQ(PackageListData::yourPackageList.back(), space);
    ASSERT_EQ(BodiesTo(QuestionsUrl), std::vector<std::string>{"user_id=57&package_id=9"});
    loop().RunFrames(2);
    EXPECT_EQ(continued, 1);
    ASSERT_EQ(QuizCore::PackageQuestion::packageQuestionList.size(), 1u);
    EXPECT_EQ(QuizCore::PackageQuestion::packageQuestionList[0]->answer, "MOON");
    EXPECT_NE(File("space.json").find(R"("question_id":"901")"), std::string::npos);
    EXPECT_EQ(PackageListData::yourPackageList.front(), space) << "moved to the front once loaded";
    EXPECT_EQ(Pending(), "<none>");
    EXPECT_FALSE(gameplay->isDownloading);
}

// What decides on the coin post is whether the pack was locked, not whether there is anything to
// pay: a locked pack at price 0 posts an unchanged 100, while an owned pack posts nothing although
// its price is 40.
TEST_F(UnlockPackageTest, FreePackAndOwnedPackStillReport) {
    struct Case {
        const char* name;
        int price;
        int isUnlocked;
        int kind;
        std::vector<std::string> urls;  // after the archive
    };
    const std::vector<Case> cases = {
        {"locked, price 0", 0, 0, 0, {CoinsUrl, UnlockUrl}},
        {"owned, one picture of 30 missing", 40, 1, 1, {UnlockUrl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own fixture, as the request log, the coins and the pack lists would
        // otherwise run on from the case before.
        TearDown();
        SetUp();
        space->package_price = c.price;
        space->is_unlocked = c.isUnlocked;
        if (c.kind == 1) {
            PackageListData::allPackageList.clear();
            PackageListData::yourPackageList = {space};
            Platform::Files::MakeDirectories(dataDir() / "space");
            // Files 0.jpg to 28.jpg make 29 of the 30 pictures, and the one missing is enough to
            // have the whole archive downloaded.
            for (int i = 0; i < 29; ++i) {
                Platform::Files::WriteAtomic(dataDir() / "space" / (std::to_string(i) + ".jpg"),
                                             "old");
            }
        }
        // With the question file already there the opening needs no question request, which the
        // empty request list below shows.
        Platform::Files::WriteAtomic(dataDir() / "space.json", SpaceList);
        net->On(CoinsUrl, Reply::Ok(CoinReply(100)));
        net->On(UnlockUrl, Reply::Ok(UnlockedReply));
        DownloadAndUnpack(c.kind);
        std::vector<std::string> expected{ArchiveUrl};
        expected.insert(expected.end(), c.urls.begin(), c.urls.end());
        EXPECT_EQ(Urls(), expected);
        if (c.kind == 0) {
            EXPECT_EQ(net->RequestsTo(CoinsUrl)[0].body,
                      R"({"user_id" : 57,"coins" : 100,"score" : 32})");
        }
        EXPECT_EQ(QuizCore::UserData::coins, 100);
        EXPECT_EQ(Pictures("space"), 30) << "the directory is the new archive's, whole";
        loop().RunFrames(2);
        EXPECT_EQ(continued, 1);
        EXPECT_TRUE(net->RequestsTo(QuestionsUrl).empty()) << "the question file on disk";
        EXPECT_EQ(PackageListData::yourPackageList.front(), space);
        EXPECT_TRUE(PackageListData::allPackageList.empty());
    }
}

TEST_F(UnlockPackageTest, ReportOfAPackNotAsciiIsSentAsAscii) {
    // The two bytes C3 A9 are one character in UTF-8, and the body carries a single question mark
    // for it, not one for each byte.
    space->package_id = "9\xC3\xA9";
    net->On(UnlockUrl, Reply::Ok(UnlockedReply));
    DownloadAndUnpack();
    ASSERT_EQ(net->RequestsTo(UnlockUrl).size(), 1u);
    EXPECT_EQ(net->RequestsTo(UnlockUrl)[0].body, UnlockBody("57", "9?", "30"));
}

TEST_F(UnlockPackageTest, FailedReportKeepsThePurchasePendingAcrossSignOut) {
    // A lost connection, an HTTP error and a reply that arrives but has ResultCode 0 must all lead
    // to the same pending record.
    const std::vector<Reply> failures = {
        Reply::Fail("Could not connect to server"),
        Reply::Status(500, "oops"),
        Reply::Ok(R"({"ResultCode":0,"Message":"Unknown user"})"),
    };
    for (const Reply& failure : failures) {
        SCOPED_TRACE(failure.error + failure.body);
        TearDown();
        SetUp();
        net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
        net->On(UnlockUrl, failure);
        DownloadAndUnpack();
        loop().Step();
        EXPECT_EQ(Dialog(), "Your pack is saved. It opens when you're back online.");
        EXPECT_EQ(modal->txtAction->text, "Okay");
        loop().RunFor(0.5);
        EXPECT_FALSE(overlay->IsVisible());
        EXPECT_EQ(QuizCore::UserData::coins, 60) << "the price stays taken";
        EXPECT_EQ(continued, 0);
        // The record holds the terms of the sale: 40 taken from 100 gives the 60 coins above, and
        // user_id ties the later report to the one who paid.
        EXPECT_EQ(Pending(), R"({"unlock_packages":[{"package_id":"9","total_question":"30",)"
                             R"("total_attemping":"0","percentage":"0","hint_coin":"0",)"
                             R"("unlocked_on":")" +
                                 stamp +
                                 R"(","user_id":"57","price":40,"coins_before":100,)"
                                 R"("charged":1}]})");
        EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 1u);
        EXPECT_FALSE(gameplay->isDownloading);
        // The pending file has to outlive this clearing, or a paid pack would be lost at sign-out.
        SaveFile::DeleteAllJsonFiles();
        EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 1u) << "sign-out keeps it";
    }
}

TEST_F(UnlockPackageTest, PendingUnlockIsResentWhenTheConnectionReturnsAndCountedOnce) {
    net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
    // The archive and the coin post have replies of their own, so this single failure falls to the
    // unlock report.
    net->Next(Reply::Fail("Could not connect to server"));
    DownloadAndUnpack();
    loop().Step();
    ASSERT_EQ(SyncOutbox::PendingUnlockCount(), 1u);
    NetworkController::isDisconnect = true;
    loop().RunFor(10.0);
    EXPECT_EQ(net->RequestsTo(UnlockUrl).size(), 1u) << "nothing sent while offline";

    net->On(UnlockUrl, Reply::Ok(UnlockedReply));
    NetworkController::isDisconnect = false;
    // A little over one watch interval, so that a check of the connection is sure to fall after
    // its return.
    loop().RunFor(SyncOutbox::ConnectionWatchSeconds + 0.1);
    const auto reports = BodiesTo(UnlockUrl);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], UnlockBody("57", "9", "30"));
    EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 0u);
    EXPECT_EQ(Pending(), "<none>");
    ASSERT_EQ(PackageListData::yourPackageList.size(), 2u);
    EXPECT_EQ(PackageListData::yourPackageList.back(), space);
    loop().RunFor(120.0);
    EXPECT_EQ(net->RequestsTo(UnlockUrl).size(), 2u) << "sent once more, then never again";
    EXPECT_EQ(QuizCore::UserData::coins, 60);
}

TEST_F(UnlockPackageTest, PendingUnlockIsRetriedOnlineAfterAMinute) {
    net->On(UnlockUrl, Reply::Fail("Could not connect to server"));
    DownloadAndUnpack();
    loop().Step();
    const auto failedAt = loop().Time();
    // Stops 2.5 s short of the retry time, and the 4.0 s below end 1.5 s past it, so neither count
    // hangs on the exact frame of the retry.
    loop().RunFor(SyncOutbox::PendingUnlockRetrySeconds - 2.5);
    EXPECT_EQ(net->RequestsTo(UnlockUrl).size(), 1u);
    loop().RunFor(4.0);
    EXPECT_EQ(net->RequestsTo(UnlockUrl).size(), 2u);
    EXPECT_GE(loop().Time() - failedAt, SyncOutbox::PendingUnlockRetrySeconds);
}

TEST_F(UnlockPackageTest, StartUpSendsPendingUnlocksFirstAndGoesOnOnceAnswered) {
    // This entry has no user_id, price or charge fields; the report made from it still goes out
    // under user 57.
    SaveFile::WriteJson(dataDir() / "PendingUnlocks.dat",
                        R"({"unlock_packages":[{"package_id":"9","total_question":"30",)"
                        R"("total_attemping":"0","percentage":"0","hint_coin":"0",)"
                        R"("unlocked_on":")" +
                            stamp + R"("}]})");
    struct Case {
        const char* name;
        Reply reply;
        int thenFrame;  // frames after the call at which the start-up goes on (a reply frame,
                        // or the frame after the limit has disposed the request)
        std::size_t pendingAfter;
    };
    // The stalled reply is given up after 300 frames, 5 s at 60 frames a second, and the start-up
    // goes on in frame 301 with the entry still pending.
    const std::vector<Case> cases = {
        {"taken", Reply::Ok(UnlockedReply).AfterFrames(3), 3, 0},
        {"no reply", Reply::Ok(UnlockedReply).StallAfter(0), 301, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net->Next(c.reply);
        const auto start = loop().FrameCount();
        // The value -1 means the callback has not run, so a start-up that never goes on cannot
        // match thenFrame.
        std::int64_t went = -1;
        gameplay->outbox.SendPendingUnlocks([&] { went = loop().FrameCount(); });
        // The request log is not cleared between the cases, so it holds 1 request in the first and
        // 2 in the second; pendingAfter only serves to tell them apart.
        ASSERT_EQ(net->Requests().size(), c.pendingAfter == 0 ? 1u : 2u);
        EXPECT_EQ(net->Requests().back().body, UnlockBody("57", "9", "30"));
        loop().RunFrames(301);
        EXPECT_EQ(went - start, c.thenFrame);
        EXPECT_EQ(SyncOutbox::PendingUnlockCount(), c.pendingAfter);
        if (c.pendingAfter == 0) {
            // Written again for the second case.
            SaveFile::WriteJson(dataDir() / "PendingUnlocks.dat", UnlockBody("57", "9", "30"));
        }
    }

    // Nothing pending, or offline: the start-up goes on at once.
    Platform::Files::Delete(dataDir() / "PendingUnlocks.dat");
    int went = 0;
    // The count is checked with no frame run in between, so the callback has to come from within
    // the call itself.
    gameplay->outbox.SendPendingUnlocks([&] { ++went; });
    EXPECT_EQ(went, 1);
    SaveFile::WriteJson(dataDir() / "PendingUnlocks.dat", UnlockBody("57", "9", "30"));
    NetworkController::isDisconnect = true;
    const auto sent = net->Requests().size();
    gameplay->outbox.SendPendingUnlocks([&] { ++went; });
    EXPECT_EQ(went, 2);
    EXPECT_EQ(net->Requests().size(), sent);
}

TEST_F(UnlockPackageTest, QuestionListFailingAfterTheUnlockTellsThePlayer) {
    net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
    net->On(UnlockUrl, Reply::Ok(UnlockedReply));
    net->On(QuestionsUrl, Reply::Fail("Could not connect to server"));
    DownloadAndUnpack();
    loop().RunFrames(3);
    // The report got through and only the list failed, so nothing is pending and the pack is
    // already among the started ones. That is the difference from a failed report, although the
    // player reads the same text.
    EXPECT_EQ(Dialog(), "Your pack is saved. It opens when you're back online.");
    loop().RunFor(0.5);
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(PackageListData::yourPackageList.back(), space) << "the server has it";
    EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 0u);
    EXPECT_FALSE(gameplay->isDownloading);
}

// Online, a question list that cannot be read, or that the server refuses or fails to give,
// is not a missing connection: the player hears that the pack is saved and that its questions
// did not load. The purchase stands once (the server has the unlock, the price was taken once)
// and the pack opens from the started packs when a good list comes, at no second price.
TEST_F(UnlockPackageTest, QuestionListUnreadableOnlineSaysSoAndThePackOpensLaterUnpaid) {
    // An answer of 5000 letters gives a list that parses as JSON but is refused for its content.
    const std::string longAnswer(5000, 'A');
    struct Case {
        const char* name;
        Reply reply;
    };
    const std::vector<Case> cases = {
        {"not JSON", Reply::Ok("<html>Service Unavailable</html>")},
        {"an answer no board takes",
         Reply::Ok(R"({"ResultCode":1,"Message":"Question list","questions":[{"question_id":)"
                   R"("901","question_image":"http://server.test/q/moon.jpg",)"
                   R"("question_image_name":"moon.jpg","answer":")" +
                   longAnswer +
                   R"(","sequence":[],"correct_answer":[],"randomize_character":[],)"
                   R"("reveal_part":[0,0,0,0],"sequence_fit":[]}]})")},
        {"questions not a list", Reply::Ok(R"({"ResultCode":1,"Message":"x","questions":7})")},
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Try again later"})")},
        {"server error", Reply::Status(500, "oops")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
        net->On(UnlockUrl, Reply::Ok(UnlockedReply));
        // Replies set for one address are used in turn, so the bad list goes to the first opening
        // and the good one to the tap on the started pack.
        net->On(QuestionsUrl, c.reply);
        net->On(QuestionsUrl, Reply::Ok(SpaceList));  // for the next asking
        DownloadAndUnpack();
        loop().RunFrames(3);
        EXPECT_EQ(Dialog(),
                  "Your pack is saved, but its questions could not be loaded. Please try again "
                  "later.");
        EXPECT_EQ(modal->txtAction->text, "Okay");
        loop().RunFor(0.5);
        EXPECT_FALSE(overlay->IsVisible());
        EXPECT_EQ(continued, 0);
        // A bad list must not reach the disk: a question file found there is used without asking
        // the server, so the later tap would never get the good list.
        EXPECT_EQ(File("space.json"), "<missing>");
        EXPECT_EQ(QuizCore::UserData::coins, 60) << "the price taken once";
        EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 0u) << "the server has the unlock";
        EXPECT_EQ(PackageListData::yourPackageList.back(), space);
        EXPECT_FALSE(gameplay->isDownloading);

        // Tapped again among the started packs, with the server sending a good list now.
        Open(1);
        loop().RunFrames(3);
        EXPECT_EQ(continued, 1);
        EXPECT_EQ(QuizCore::UserData::coins, 60);
        // The pictures are complete and the unlock is done, so this second opening asks for
        // nothing but the list, and each of these counts stays at 1.
        EXPECT_EQ(net->RequestsTo(ArchiveUrl).size(), 1u);
        EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), 1u);
        EXPECT_EQ(net->RequestsTo(UnlockUrl).size(), 1u);
        ASSERT_EQ(QuizCore::PackageQuestion::packageQuestionList.size(), 1u);
        EXPECT_EQ(QuizCore::PackageQuestion::packageQuestionList[0]->answer, "MOON");
    }
}

TEST_F(UnlockPackageTest, AtStartUpThePendingUnlockGoesBeforeTheStoredAnswersAndTheCatalogue) {
    QuizController::UserController* users = nullptr;
    {
        Platform::Scene::BuildScope build(scene());
        users =
            &scene().CreateObject("UserController").AddComponent<QuizController::UserController>();
    }
    SaveFile::WriteJson(dataDir() / "PendingUnlocks.dat", UnlockBody("57", "9", "30"));
    const std::string queue = ReportOf("701", "CAFE", "0");
    SaveFile::WriteJson(dataDir() / "StoreData.json", queue);
    Platform::Prefs::SetInt(QuizCore::PrefKeys::SaveAnswer, 1);
    // With a reply after five frames, four frames must show the unlock report alone and the fifth
    // must release the stored answers.
    net->On(UnlockUrl, Reply::Ok(UnlockedReply).AfterFrames(5));
    net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Stored"})"));
    const std::string user =
        R"({"ResultCode":1,"Message":"Registered","data":{"id":"57","identity_id":"dev",)"
        R"("coins":100,"score":"32","your_packages":[]}})";
    // The registration reply is handed in directly, so no request for it shows up in the list and
    // the unlock report is the first entry.
    users->ResponseRegisterAccount(0, user, false);
    ASSERT_EQ(Urls(), std::vector<std::string>{UnlockUrl});
    loop().RunFrames(4);
    EXPECT_EQ(Urls(), std::vector<std::string>{UnlockUrl}) << "the answers wait for the unlock";
    loop().RunFrames(1);
    ASSERT_GE(Urls().size(), 2u);
    EXPECT_EQ(Urls()[1], AnswerUrl);
    EXPECT_EQ(net->RequestsTo(AnswerUrl)[0].body, queue);
    EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 0u);
}

}  // namespace
