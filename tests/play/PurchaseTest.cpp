// A purchase whatever happens to it: the journal written before the price is taken, a refused or
// lost unlock that never charges twice, a run killed between two writes, another user's purchase
// kept for that user, a damaged archive turned away before any coin is taken, an owned pack's
// download that never charges, and what a killed run leaves swept away at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/PackageListData.h"
#include "core/SaveFile.h"
#include "play/DownloadFixture.h"
#include "play/PurchaseJournal.h"

using namespace PlayTesting;
using QuizController::GameplayController;
using QuizController::PurchaseJournal;
using QuizController::SyncOutbox;
using QuizCore::PackageListData;
namespace fs = std::filesystem;

namespace {

// Purchases against scripted replies and a stepped loop, with the journal file written and read as
// plain text. The numbers used throughout: user 57 holds 100 coins and buys pack 9, called space,
// for 40, which leaves 60.
class PurchaseTest : public DownloadFixture {
  protected:
    // Scripts the archive's reply, opens the pack and waits for the unpacking. A kind of 0 opens
    // it as a pack to buy, 1 as one of the started packs.
    void DownloadAndUnpack(int kind = 0) {
        net->On(ArchiveUrl, Reply::Ok(archive));
        Open(kind);
        FinishUnpacking();
    }
    // Frames with every archive check and unpacking finished as it starts, until the chain of
    // downloads has ended.
    void RunChain() {
        // The limit of 900 frames turns a chain that never ends into a failed expectation in the
        // caller instead of a test that hangs.
        for (int i = 0; i < 900 && gameplay->isDownloading; ++i) {
            // Waiting for the background work before the step makes the outcome independent of how
            // fast the threads run. Either pointer is null while no such job is under way.
            if (const auto check = gameplay->archiveCheck) check->Wait();
            if (const auto job = gameplay->unpacking) job->Wait();
            loop().Step();
        }
        loop().RunFrames(2);
    }
    std::size_t Sent(const std::string& url) const { return net->RequestsTo(url).size(); }
    std::string Journal() const {
        return Platform::Files::ReadAll(dataDir() / "PendingUnlocks.dat").value_or("<none>");
    }
    // A journal entry of pack 9 as the purchase writes it.
    std::string Entry(const std::string& user, bool charged, int coinsBefore = 100) const {
        // Compared with the file as text, so key order, quotes and spacing all count. For user 57
        // and not yet charged it ends in "price":40,"coins_before":100,"charged":0.
        return R"({"package_id":"9","total_question":"30","total_attemping":"0",)"
               R"("percentage":"0","hint_coin":"0","unlocked_on":")" +
               stamp + R"(","user_id":")" + user + R"(","price":40,"coins_before":)" +
               std::to_string(coinsBefore) + R"(,"charged":)" + (charged ? "1" : "0") + "}";
    }
    void WriteJournal(const std::vector<std::string>& entries) {
        std::string text = R"({"unlock_packages":[)";
        // The comma goes before each entry but the first, so an empty vector still gives a valid,
        // empty list.
        for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
        SaveFile::WriteJson(dataDir() / "PendingUnlocks.dat", text + "]}");
    }
};

TEST_F(PurchaseTest, ThePurchaseIsJournaledBeforeThePriceIsTaken) {
    std::vector<std::string> journalAtCharge;
    // The listener reads the file at the very moment the coins change, which shows what a run
    // killed just then would leave on disk.
    GameplayController::coinsUpdate.Add([&](int) { journalAtCharge.push_back(Journal()); });
    net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
    // The answer is held back three frames, so the entry marked as charged can be seen before the
    // success clears it.
    net->On(UnlockUrl, Reply::Ok(UnlockedReply).AfterFrames(3));
    net->On(QuestionsUrl, Reply::Ok(SpaceList));
    DownloadAndUnpack();
    // Also shows that the coins changed just once; the next line needs the element to be there.
    ASSERT_EQ(journalAtCharge.size(), 1u);
    EXPECT_EQ(journalAtCharge[0], R"({"unlock_packages":[)" + Entry("57", false) + "]}")
        << "the paying user, the price and the balance before it, not yet charged";
    EXPECT_EQ(Journal(), R"({"unlock_packages":[)" + Entry("57", true) + "]}");
    EXPECT_NE(File("user.json").find(R"("coins":60)"), std::string::npos)
        << "the balance without the price is saved before it is posted";
    // Six frames are more than the three the unlock reply was held back.
    loop().RunFrames(6);
    EXPECT_EQ(Journal(), "<none>") << "cleared once the server took the unlock";
    EXPECT_EQ(continued, 1);
}

TEST_F(PurchaseTest, ARefusedOrLostUnlockNeverChargesAgain) {
    struct Case {
        const char* name;
        Reply reply;
    };
    const std::vector<Case> cases = {
        {"503", Reply::Status(503, R"({"ResultCode":0,"Message":"busy"})")},
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Unknown user"})")},
        {"lost reply", Reply::Fail("Connection reset by peer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // googletest runs SetUp and TearDown only once around the whole body, so each case makes
        // its own fresh start. TearDown comes first because SetUp has already run, and the last
        // SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
        net->On(UnlockUrl, c.reply);
        DownloadAndUnpack();
        loop().Step();
        EXPECT_EQ(Dialog(), GameplayController::PendingUnlockMessage);
        EXPECT_EQ(QuizCore::UserData::coins, 60);
        // The server has not confirmed anything yet; the journal entry is what marks the pack as
        // paid for.
        EXPECT_TRUE(GameplayController::IsPaidFor(*space));

        // Unlock & Play again, and again once the question file is on disk: no download, no
        // price, the report once more; then the pack opens from disk.
        modal->txtDescription->text.clear();
        // The dialog was emptied just before, so the message expected below must come from this
        // opening.
        Open(0);
        loop().RunFrames(2);
        EXPECT_EQ(Sent(ArchiveUrl), 1u) << "the pictures are on disk";
        // One report from the purchase and one from this opening; the archive count beside it
        // stays at one.
        EXPECT_EQ(Sent(UnlockUrl), 2u);
        EXPECT_EQ(Dialog(), GameplayController::PendingUnlockMessage);
        // Stands in for the question list, which was not fetched while the unlock failed. With
        // pictures and questions both on disk the pack can open.
        Platform::Files::WriteAtomic(dataDir() / "space.json", SpaceList);
        Open(0);
        loop().RunFrames(2);
        EXPECT_EQ(Sent(UnlockUrl), 3u);
        EXPECT_EQ(continued, 1) << "a pack paid for opens from disk";
        EXPECT_EQ(QuizCore::UserData::coins, 60) << "charged once";
        EXPECT_EQ(Sent(CoinsUrl), 1u);

        // The server takes it at last: the journal is empty, the price still taken once.
        // (The scripted failure answers once more before the success.)
        net->On(UnlockUrl, Reply::Ok(UnlockedReply));
        // Two rounds of retry and watch time: the first may still get the old failure, the second
        // gets the success, and the extra second leaves some slack.
        loop().RunFor(
            2 * (SyncOutbox::PendingUnlockRetrySeconds + SyncOutbox::ConnectionWatchSeconds) + 1);
        EXPECT_EQ(PurchaseJournal::Count(), 0u);
        EXPECT_EQ(QuizCore::UserData::coins, 60);
        EXPECT_EQ(PackageListData::yourPackageList.back(), space);
    }
}

TEST_F(PurchaseTest, AKillBetweenTheJournalAndTheBalanceIsSettledOnceAtTheNextStart) {
    struct Case {
        const char* name;
        int coinsInUserJson;  // what the killed run had saved
        bool charged;
        int coinsAfter;
    };
    // The entry says 100 coins before a price of 40. Only in the first case are 100 still held, so
    // 40 come off. In the other two 60 are held already and must stay, even where the charged mark
    // was never written.
    const std::vector<Case> cases = {
        {"killed before the balance was saved", 100, false, 60},
        {"killed after the balance was saved", 60, false, 60},
        {"killed after the entry was marked", 60, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QuizCore::UserData::coins = c.coinsInUserJson;
        WriteJournal({Entry("57", c.charged)});
        // The answer takes two frames, so the second SendPendingUnlocks below comes while the
        // first request is still on its way.
        net->On(UnlockUrl, Reply::Ok(UnlockedReply).AfterFrames(2));
        int went = 0;
        gameplay->outbox.SendPendingUnlocks([&] { ++went; });
        gameplay->outbox.SendPendingUnlocks([&] { ++went; });
        loop().RunFrames(3);
        // Both callers are told, although the two calls share a single request.
        EXPECT_EQ(went, 2);
        EXPECT_EQ(QuizCore::UserData::coins, c.coinsAfter);
        EXPECT_EQ(Sent(UnlockUrl), 1u);
        EXPECT_EQ(net->RequestsTo(UnlockUrl)[0].body, UnlockBody("57", "9", "30"))
            << "the server's body holds the unlock alone";
        EXPECT_EQ(PurchaseJournal::Count(), 0u);
    }
}

TEST_F(PurchaseTest, APurchaseIsSentOnlyForTheUserWhoPaid) {
    WriteJournal({Entry("57", true)});
    net->On(UnlockUrl, Reply::Ok(UnlockedReply));
    // Signed out: the fresh guest 58 gets nothing of it, and the start-up goes on.
    QuizCore::UserData::id = "58";
    int went = 0;
    gameplay->outbox.SendPendingUnlocks([&] { ++went; });
    // Longer than the retry interval, so a report sent by a later retry would be caught as well,
    // not just one sent at once.
    loop().RunFor(SyncOutbox::PendingUnlockRetrySeconds + 3);
    // The callback must come even when there is nothing to send for this user, or a start-up
    // waiting for it would hang.
    EXPECT_EQ(went, 1);
    EXPECT_EQ(Sent(UnlockUrl), 0u);
    // The entry stays for user 57 and is not thrown away.
    EXPECT_EQ(PurchaseJournal::Count(), 1u);
    EXPECT_FALSE(GameplayController::IsPaidFor(*space)) << "not the guest's";

    // The account that paid signs in again: it goes out under that account.
    QuizCore::UserData::id = "57";
    gameplay->outbox.SendPendingUnlocks([&] { ++went; });
    loop().RunFrames(2);
    ASSERT_EQ(Sent(UnlockUrl), 1u);
    EXPECT_EQ(net->RequestsTo(UnlockUrl)[0].body, UnlockBody("57", "9", "30"));
    EXPECT_EQ(PurchaseJournal::Count(), 0u);
}

TEST_F(PurchaseTest, APackTheServerRefusesGivesItsPriceBackAndTheOthersGoThrough) {
    // A copy, so the two packs are separate objects and the list checks below can tell them apart
    // by pointer.
    auto other = std::make_shared<QuizCore::PackageData>(*space);
    other->package_id = "10";
    other->package_slug = "ocean";
    PackageListData::allPackageList = {space, other};
    std::string second = Entry("57", true);
    // 16 is the length of the text "package_id":"9" with its quotes, so exactly that pair is
    // exchanged and the rest of the entry stays.
    second.replace(second.find(R"("package_id":"9")"), 16, R"("package_id":"10")");
    WriteJournal({Entry("57", true), second});
    // Low enough that the refund shows: 20 + 40 = 60.
    QuizCore::UserData::coins = 20;
    // The report as a whole succeeds and names pack 9 as refused, so one reply settles both
    // entries in different ways.
    net->On(UnlockUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Package unlocked","unlocked":1,)"
                                 R"("refused":["9"]})"));
    net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
    // An empty callback has to be accepted.
    gameplay->outbox.SendPendingUnlocks({});
    loop().RunFrames(3);
    EXPECT_EQ(PurchaseJournal::Count(), 0u);
    EXPECT_EQ(coinEvents.front(), 60) << "pack 9's 40 coins back";
    ASSERT_EQ(Sent(CoinsUrl), 1u);
    // The refunded balance is posted to the server as well, with the id and coins as numbers.
    EXPECT_EQ(net->RequestsTo(CoinsUrl)[0].body, R"({"user_id" : 57,"coins" : 60,"score" : 32})");
    // Ocean joins the one started pack that the fixture provides, while the refused pack stays
    // among those to buy.
    ASSERT_EQ(PackageListData::yourPackageList.size(), 2u);
    EXPECT_EQ(PackageListData::yourPackageList.back(), other);
    EXPECT_EQ(PackageListData::allPackageList.front(), space);
}

TEST_F(PurchaseTest, ADamagedArchiveIsTurnedAwayBeforeAnyCoinIsTaken) {
    auto nested = PackPictures(29);
    // The total is still thirty pictures, so only the place of the last one is wrong.
    nested.emplace_back("extra/q29.jpg", Jpeg(29));
    auto undecodable = PackPictures(30);
    // The first 20 bytes still begin like a JPEG, so looking at the start of the file is not
    // enough to catch it.
    undecodable[7].second = undecodable[7].second.substr(0, 20);
    auto notJpeg = PackPictures(30);
    // Number and names are right; only the data is of another format.
    notJpeg[3].second =
        Platform::Picture::Solid(12, 12, Platform::Colour::Hex(0x336699)).EncodePng();
    struct Case {
        const char* name;
        std::string archive;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"missing a picture", ArchiveWith(PackPictures(29)), false},
        {"a picture too many", ArchiveWith(PackPictures(31)), false},
        {"a picture nested in a folder", ArchiveWith(nested), false},
        {"a picture that does not decode", ArchiveWith(undecodable), false},
        {"a PNG named .jpg", ArchiveWith(notJpeg), false},
        {"all in one top folder",
         [] {
             // Every picture moves under space/ and a macOS resource file ending in .jpg is added.
             // The shared top folder must be taken off and the extra file ignored, or the count
             // would be 31.
             auto files = PackPictures(30);
             for (auto& f : files) f.first = "space/" + f.first;
             files.emplace_back("__MACOSX/space/._moon.jpg", "resource fork");
             return ArchiveWith(files);
         }(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Platform::Files::MakeDirectories(dataDir() / "space");
        // A picture from before the download. Finding it alone at the end shows that a refused
        // archive neither replaces nor adds anything in the pack's directory.
        Platform::Files::WriteAtomic(dataDir() / "space" / "old.jpg", "kept");
        net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
        net->On(UnlockUrl, Reply::Ok(UnlockedReply));
        net->On(ArchiveUrl, Reply::Ok(c.archive));
        Open(0);
        FinishUnpacking();
        // The accepted archive only has to show that the price was taken: 100 - 40 = 60. The
        // checks below are for refused ones.
        if (c.accepted) {
            EXPECT_EQ(QuizCore::UserData::coins, 60);
            continue;
        }
        EXPECT_EQ(Dialog(), GameplayController::UnpackFailedMessage);
        EXPECT_EQ(QuizCore::UserData::coins, 100);
        // The archive is the single request, so it was judged before either the balance or the
        // unlock was posted.
        EXPECT_EQ(Urls(), std::vector<std::string>{ArchiveUrl}) << "no coin post, no report";
        EXPECT_EQ(PurchaseJournal::Count(), 0u);
        EXPECT_EQ(Platform::Files::List(dataDir() / "space"),
                  std::vector<fs::path>{dataDir() / "space" / "old.jpg"});
        EXPECT_FALSE(Platform::Files::Exists(dataDir() / "space.zip"));
        EXPECT_FALSE(gameplay->isDownloading);
    }
}

TEST_F(PurchaseTest, AnArchiveWithoutItsLengthDownloadsWhileBytesArrive) {
    net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
    net->On(UnlockUrl, Reply::Ok(UnlockedReply));
    net->On(QuestionsUrl, Reply::Ok(SpaceList));
    // Three times the stall limit in frames, a few bytes every frame.
    net->On(ArchiveUrl, Reply::Ok(archive).UnknownLength().Spread().AfterFrames(300));
    Open(0);
    // Half way, and already past the 101 checks of the stall limit: a slow download must not count
    // as a stalled one.
    loop().RunFrames(150);
    EXPECT_EQ(Dialog(), "");
    // A percentage cannot be worked out without the total length, so the overlay shows the amount
    // received.
    EXPECT_EQ(overlay->downloadingProgress->text,
              QuizView::DownloadProgressView::BytesText(gameplay->zipDownloadWWW->BytesReceived()));
    EXPECT_GT(overlay->downloadProgressBar->fillAmount, 0) << "the bar moves with the bytes";
    loop().RunFrames(150);
    FinishUnpacking();
    EXPECT_EQ(overlay->downloadingProgress->text, "100%");
    EXPECT_EQ(QuizCore::UserData::coins, 60);
    loop().RunFrames(3);
    EXPECT_EQ(continued, 1);

    // Without its length, a stall is still one: 101 checks after the last byte.
    TearDown();
    SetUp();
    // The first 500 bytes arrive and then nothing more, with the connection still open.
    net->On(ArchiveUrl,
            Reply::Ok(archive).UnknownLength().Spread().AfterFrames(300).StallAfter(500));
    Open(0);
    std::int64_t lastByte = -1;
    std::uint64_t bytes = 0;
    // Ends with the failure dialog, or after 600 frames if it never comes; the expectations below
    // then fail instead of the loop running on.
    while (Dialog().empty() && loop().FrameCount() < 600) {
        loop().Step();
        // The download object may be gone by the last frame; 0 then leaves the noted byte count
        // alone.
        const auto now = gameplay->zipDownloadWWW ? gameplay->zipDownloadWWW->BytesReceived() : 0;
        if (now > bytes) {
            // Keeps the frame of the last growth, from which the stall is counted.
            bytes = now;
            lastByte = loop().FrameCount();
        }
    }
    EXPECT_EQ(bytes, 500u);
    // One check a frame: with the last byte in frame 20, the dialog comes in frame 121.
    EXPECT_EQ(loop().FrameCount(), lastByte + 101);
    EXPECT_EQ(Dialog(), GameplayController::DownloadFailedMessage);
}

TEST(DownloadProgressBytesTest, KilobytesThenMegabytesWithOneDecimalTruncated) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Pairs on both sides of a step. 1048575 bytes is one short of a megabyte and stays at 1023
    // KB. 1.2 MB is 1258291.2 bytes, so 1258291 is still cut down to 1.1 and 1258292 is the first
    // to show 1.2.
    const std::vector<Case> cases = {
        {0, "0 KB"},         {1023, "0 KB"},      {86016, "84 KB"},    {1048575, "1023 KB"},
        {1048576, "1.0 MB"}, {1258291, "1.1 MB"}, {1258292, "1.2 MB"}, {15 * 1048576ull, "15.0 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuizView::DownloadProgressView::BytesText(c.bytes), c.text) << c.bytes;
    }
}

TEST_F(PurchaseTest, AnOwnedPacksDownloadNeverCharges) {
    net->On(CoinsUrl, Reply::Ok(CoinReply(60)));
    net->On(UnlockUrl, Reply::Ok(UnlockedReply));
    net->On(QuestionsUrl, Reply::Ok(SpaceList));
    // The one real purchase, which takes the price and makes the pack owned before the repairs
    // below.
    DownloadAndUnpack();
    loop().RunFrames(3);
    ASSERT_EQ(continued, 1);
    ASSERT_EQ(QuizCore::UserData::coins, 60);
    EXPECT_EQ(space->is_unlocked, 1) << "the record moved to the started packs is unlocked";

    // A picture gone: opened from the started packs, or from a list not yet read again.
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        // Leaves 29 pictures for 30 questions, so the next opening has to download the archive
        // again.
        fs::remove(dataDir() / "space" / "q5.jpg");
        DownloadAndUnpack(kind);
        loop().RunFrames(3);
        EXPECT_EQ(QuizCore::UserData::coins, 60);
        // Still the single coin post from the purchase; the repair adds none.
        EXPECT_EQ(Sent(CoinsUrl), 1u);
        EXPECT_TRUE(Platform::Files::Exists(dataDir() / "space" / "q5.jpg"));
    }
    // One opening from the purchase and one from each of the two repairs.
    EXPECT_EQ(continued, 3);
}

TEST_F(PurchaseTest, AMisnamedPictureIsFoundWithTheQuestionListAndRepairedFree) {
    struct Case {
        const char* name;
        std::vector<std::string> archiveNames;  // the first pictures' names in the archive
        int opened;
        std::size_t downloads;
        const char* dialog;
    };
    // Both archives hold thirty pictures and pass the count. Only the first has moon.jpg, which
    // the first question names; the second has luna.jpg in its place, as the disk does.
    const std::vector<Case> cases = {
        {"the archive has it", {"moon.jpg"}, 1, 1, ""},
        {"the archive lacks it too", {"luna.jpg"}, 0, 1, GameplayController::UnpackFailedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // An owned pack with every picture counted, but not the first question's.
        space->is_unlocked = 1;
        PackageListData::allPackageList.clear();
        PackageListData::yourPackageList = {space};
        Platform::Files::WriteAtomic(dataDir() / "space.json", SpaceList);
        Platform::Files::MakeDirectories(dataDir() / "space");
        // Thirty files, so a count alone would call the pack complete. The missing name comes to
        // light only against the question list.
        for (const auto& [name, bytes] : PackPictures(30, {"luna.jpg"}))
            Platform::Files::WriteAtomic(dataDir() / "space" / name, bytes);
        net->On(UnlockUrl, Reply::Ok(UnlockedReply));
        net->On(ArchiveUrl, Reply::Ok(ArchiveWith(PackPictures(30, c.archiveNames))));
        Open(1);
        EXPECT_EQ(continued, 0) << "not played with a picture missing";
        // The repair begins with the archive alone: no coins and no unlock are posted.
        ASSERT_EQ(Urls(), std::vector<std::string>{ArchiveUrl});
        RunChain();
        EXPECT_EQ(continued, c.opened);
        // In the second case the new archive has the same gap. It must end with the dialog and not
        // start another download.
        EXPECT_EQ(Sent(ArchiveUrl), c.downloads) << "once per opening";
        EXPECT_EQ(Dialog(), c.dialog);
        EXPECT_EQ(QuizCore::UserData::coins, 100) << "free";
        EXPECT_TRUE(net->RequestsTo(CoinsUrl).empty());
        EXPECT_FALSE(gameplay->isDownloading);
    }
}

TEST_F(PurchaseTest, APackNameTheGameCannotUseSaysWhy) {
    // The slug names the pack's directory and its question file, as in space.json. With user that
    // file would be user.json, which holds the balance; ../space leads out of the data directory,
    // and .unpack- begins the names of the working directories removed at the next start.
    for (const char* slug : {"user", "../space", ".unpack-space", "PendingUnlocks"}) {
        SCOPED_TRACE(slug);
        modal->txtDescription->text.clear();
        space->package_slug = slug;
        Open(0);
        EXPECT_EQ(Dialog(), GameplayController::BadPackNameMessage);
        // Refused before anything is sent, so there is neither a download nor a charge to undo.
        EXPECT_TRUE(net->Requests().empty());
        EXPECT_FALSE(gameplay->isDownloading);
    }
}

TEST_F(PurchaseTest, WhatAKilledRunLeftIsSweptAtTheNextStart) {
    // A finished archive, a partial one and a working directory with a file inside, so the removal
    // has to cope with a directory that is not empty.
    const std::vector<std::string> left = {"space.zip", "space.zip.part", ".unpack-space-1a2b"};
    // notes.zipper contains .zip without ending in it, so the sweep must look at the end of the
    // name. The journal and the balance must outlive the sweep too.
    const std::vector<std::string> kept = {"space", "user.json", "PendingUnlocks.dat",
                                           "notes.zipper"};
    for (const auto& name : left) {
        if (name.starts_with(".unpack-")) {
            Platform::Files::MakeDirectories(dataDir() / name);
            Platform::Files::WriteAtomic(dataDir() / name / "moon.jpg", "half");
        } else {
            Platform::Files::WriteAtomic(dataDir() / name, "half");
        }
    }
    Platform::Files::MakeDirectories(dataDir() / "space");
    Platform::Files::WriteAtomic(dataDir() / "space" / "moon.jpg", "whole");
    for (const auto& name : kept)
        if (name != "space") Platform::Files::WriteAtomic(dataDir() / name, "kept");
    // Adding the component is enough to start the sweep: no frame is run before the checks below.
    scene().CreateObject("NextStart").AddComponent<GameplayController>();
    for (const auto& name : left) EXPECT_FALSE(fs::exists(dataDir() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dataDir() / name)) << name;
}

}  // namespace
