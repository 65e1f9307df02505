// A pack's archive: the choice between disk and download, the overlay's progress to the frame,
// the stall at the 101st check without progress, failed transfers and archives, and the starter
// archives unpacked from the assets.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/PackageQuestion.h"
#include "core/SaveFile.h"
#include "play/DownloadFixture.h"

using namespace PlayTesting;
using QuizController::GameplayController;
using QuizView::DownloadProgressView;
namespace fs = std::filesystem;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own. Tests that loop
// over cases call TearDown and SetUp by hand, so state set in SetUp has to be complete on its own.
class DownloadPackageTest : public DownloadFixture {};

TEST(DownloadProgressTextTest, WholePercentTruncated) {
    struct Case {
        float progress;
        const char* text;
    };
    // The decimals are chosen around float rounding. 0.57f, 0.29f and 0.01f are stored a little
    // below their written values, so a product with 100 taken in double would truncate to 56, 28
    // and 0. Rounded to float, the product is 57, 29 and 1, as expected here. 0.999f and 0.0099f
    // show that nothing is rounded up.
    const std::vector<Case> cases = {
        {0, "0%"},      {0.456f, "45%"}, {0.999f, "99%"}, {0.57f, "57%"},
        {0.29f, "29%"}, {1, "100%"},     {0.0099f, "0%"}, {0.01f, "1%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadProgressView::PercentText(c.progress), c.text) << c.progress;
    }
}

TEST_F(DownloadPackageTest, ProgressClimbsWithTheBytesAnd100OnlyOnceUnpacked) {
    // Spread over ten frames, the archive arrives about a tenth per frame, which gives each frame
    // a share that can be worked out beforehand.
    net->On(ArchiveUrl, Reply::Ok(archive).Spread().AfterFrames(10));
    Open(0);
    ASSERT_EQ(Urls(), std::vector<std::string>{ArchiveUrl});
    EXPECT_EQ(net->Requests()[0].method, Platform::HttpMethod::Get);
    EXPECT_EQ(overlay->downloadingProgress->text, "0%");
    loop().Step();
    EXPECT_TRUE(overlay->IsVisible());

    std::vector<std::string> shown;
    // One step has already run, so the first text is read after frame 1 and the ninth after frame
    // 9. The step that ends the ninth pass is frame 10, in which the transfer completes.
    for (int frame = 1; frame < 10; ++frame) {
        shown.push_back(overlay->downloadingProgress->text);
        loop().Step();
    }
    // Bytes arrive in step 3; the check that shows them runs in step 5 of the same frame.
    const auto share = [&](int tenths) {
        // Multiplying before dividing keeps the whole-byte count exact: of 1005 bytes, nine tenths
        // is 904, whereas 1005 / 10 * 9 would give 900.
        const std::size_t bytes = archive.size() * static_cast<std::size_t>(tenths) / 10;
        return static_cast<float>(static_cast<double>(bytes) / static_cast<double>(archive.size()));
    };
    EXPECT_EQ(shown.front(), DownloadProgressView::PercentText(share(1)));
    EXPECT_EQ(shown.back(), DownloadProgressView::PercentText(share(9)));
    EXPECT_NE(shown.back(), "100%");
    // The transfer is complete by now, yet the bar still stands at frame 9's share: the last frame
    // must not move it on to full.
    EXPECT_FLOAT_EQ(overlay->downloadProgressBar->fillAmount, share(9));
    ASSERT_TRUE(Platform::Files::Exists(dataDir() / "space.zip"))
        << "named after the slug, not the display name";
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "space.zip.part"));
    EXPECT_NE(overlay->downloadingProgress->text, "100%") << "not 100% before the unpacking";

    // One second after the transfer the archive's check starts, then the unpacking; only then
    // is 100% shown.
    const std::string before = overlay->downloadingProgress->text;
    // At 60 frames a second these 59 frames stop one short of the second's wait; the single step
    // after them is the 60th, in which the check must start.
    loop().RunFrames(59);
    EXPECT_FALSE(gameplay->archiveCheck);
    EXPECT_EQ(Pictures("space"), 0);
    loop().Step();
    ASSERT_TRUE(gameplay->archiveCheck);
    EXPECT_EQ(overlay->downloadingProgress->text, before);
    // Waits for the real worker threads, so the result doesn't depend on how many frames the
    // unpacking would take.
    FinishUnpacking();
    EXPECT_EQ(overlay->downloadingProgress->text, "100%");
    EXPECT_FLOAT_EQ(overlay->downloadProgressBar->fillAmount, 1);
    EXPECT_EQ(Pictures("space"), 30);
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "space.zip")) << "archive deleted";
}

TEST_F(DownloadPackageTest, OwnedPacksPlayFromDiskOnlyWhenEveryPictureIsThere) {
    struct Case {
        const char* name;
        int kind;
        int picturesOnDisk;
        bool downloads;
    };
    // The pack has 30 questions, and the picture count must equal that exactly: 29 and 31 both
    // lead to a download. Kind 0 downloads even with all 30 on disk.
    const std::vector<Case> cases = {
        {"owned, complete", 1, 30, false},
        {"owned, one missing", 1, 29, true},
        {"owned, one too many", 1, 31, true},
        {"not owned yet, complete", 0, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp for the first case and will run TearDown after the
        // last, so this order keeps the calls paired. Without a new start, the 30 pictures of the
        // first case would still be there when the second expects 29.
        TearDown();
        SetUp();
        ASSERT_TRUE(Platform::Files::MakeDirectories(dataDir() / "space"));
        // A count of 31 gives moon.jpg and q1.jpg to q30.jpg. The single byte written to each is
        // no JPEG, so the complete case also shows that files are counted without being decoded.
        for (const auto& [name, bytes] : PackPictures(c.picturesOnDisk))
            Platform::Files::WriteAtomic(dataDir() / "space" / name, "j");
        // Two decoys for the count: a file that is no picture and, below, a directory with a
        // picture's ending. Counting just one of them would turn 30 into 31 and make the first
        // case download, or 29 into 30 and make the second play from disk.
        Platform::Files::WriteAtomic(dataDir() / "space" / "notes.txt", "not a picture");
        Platform::Files::MakeDirectories(dataDir() / "space" / "sub.jpg");
        // With the question list on disk too, a complete owned pack can open without any request.
        Platform::Files::WriteAtomic(dataDir() / "space.json", SpaceList);
        Open(c.kind);
        if (c.downloads) {
            EXPECT_EQ(Urls(), std::vector<std::string>{ArchiveUrl});
            EXPECT_EQ(continued, 0);
        } else {
            EXPECT_TRUE(net->Requests().empty());
            EXPECT_EQ(continued, 1) << "the question file opened the pack at once";
        }
    }
}

TEST_F(DownloadPackageTest, OfflineWithoutThePicturesTheDialogSaysGoOnline) {
    NetworkController::isDisconnect = true;
    Open(0);
    EXPECT_EQ(Dialog(), "Go online to download your pack.");
    EXPECT_EQ(modal->txtAction->text, "Okay");
    // The text sits on a "Label" child, so its parent is the "Cancel" object itself; that being
    // inactive leaves the dialog with one choice.
    EXPECT_FALSE(modal->txtCancel->gameObject().parent()->activeSelf());
    loop().RunFor(1.0);
    EXPECT_TRUE(net->Requests().empty());
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_TRUE(fs::is_directory(dataDir() / "space")) << "the pack's directory is made first";
}

TEST_F(DownloadPackageTest, NoProgressForThe101stCheckFailsAndCostsNothing) {
    // Stalling after 0 bytes means that progress never changes from the start.
    net->Next(Reply::Ok(archive).StallAfter(0));
    const auto start = loop().FrameCount();
    Open(0);
    // The first check runs as the download starts, then one per frame.
    loop().RunFrames(99);
    EXPECT_EQ(Dialog(), "");
    // One check in Open and 99 in the frames make 100, the highest count that is still tolerated.
    EXPECT_EQ(gameplay->countDownloadSeconds, 100);
    // The 101st check, 100 frames after the start.
    loop().Step();
    EXPECT_EQ(loop().FrameCount(), start + 100);
    EXPECT_EQ(Dialog(), "Download failed\nPlease check your internet connections");
    EXPECT_EQ(modal->txtAction->text, "Okay");
    EXPECT_EQ(net->Active(), 0u) << "the request is disposed";
    loop().RunFor(2.0);
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(QuizCore::UserData::coins, 100);
    EXPECT_EQ(Urls(), std::vector<std::string>{ArchiveUrl}) << "no coin post, no unlock report";
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "space.zip"));
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "space.zip.part"));
    EXPECT_FALSE(gameplay->isDownloading);

    // A new attempt counts afresh: it does not fail at its first check, and waits 60 frames
    // without progress before its reply comes whole.
    modal->txtDescription->text.clear();
    // The dialog's text was cleared just before because a leftover failure message would break the
    // check for an empty one below. The 60 silent frames stay well under the limit of 101 checks.
    net->On(ArchiveUrl, Reply::Ok(archive).AfterFrames(60));
    Open(0);
    EXPECT_EQ(gameplay->countDownloadSeconds, 1);
    loop().RunFrames(60);
    EXPECT_EQ(Dialog(), "");
    FinishUnpacking();
    EXPECT_EQ(Pictures("space"), 30);
    // 100 coins less the price of 40, taken after the pack has been unpacked.
    EXPECT_EQ(QuizCore::UserData::coins, 60);
}

TEST_F(DownloadPackageTest, AnyChangeOfProgressRestartsTheCount) {
    // 3000 bytes over 300 frames, 10 a frame, stopping after 500: the last change is in frame 50.
    net->On(ArchiveUrl,
            Reply::Ok(std::string(3000, 'z')).Spread().AfterFrames(300).StallAfter(500));
    Open(0);
    std::int64_t lastChange = -1;
    std::uint64_t bytes = 0;
    // The failure is due about 150 frames in, so the bound of 400 merely ends the loop if the
    // count never runs out.
    while (Dialog().empty() && loop().FrameCount() < 400) {
        loop().Step();
        // The request may already be gone in the frame that fails. The null test here and in the
        // condition below keeps that from being read as a change to 0 bytes, which would overwrite
        // lastChange.
        const auto now = gameplay->zipDownloadWWW ? gameplay->zipDownloadWWW->BytesReceived() : 0;
        if (gameplay->zipDownloadWWW && now != bytes) {
            bytes = now;
            lastChange = loop().FrameCount();
        }
    }
    EXPECT_EQ(bytes, 500u);
    ASSERT_GT(lastChange, 0);
    // One more than the 100 frames of a download that stalls from the start: there Open itself
    // makes the first check, while here the check that sees the change resets the count and 101
    // more follow.
    EXPECT_EQ(loop().FrameCount(), lastChange + 101)
        << "101 checks after the last change, which restarted the count";
    EXPECT_EQ(Dialog(), "Download failed\nPlease check your internet connections");
}

// The part file that cannot be written (a full disk) is no fault of the connection.
TEST_F(DownloadPackageTest, ADownloadTheDiskCannotTakeSaysSoAndCostsNothing) {
    // The failure kind, File, is what sets this apart from a plain transport failure, which gets
    // the message about the connection.
    net->On(ArchiveUrl, Reply::Fail("Could not write space.zip.part: No space left on device",
                                    Platform::HttpFailure::File)
                            .AfterFrames(3));
    Open(0);
    loop().RunFrames(3);
    EXPECT_EQ(Dialog(),
              "There is no room on this device for the pack. Free some space, then try again.");
    loop().RunFor(2.0);
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(QuizCore::UserData::coins, 100);
    EXPECT_FALSE(gameplay->isDownloading);
}

TEST_F(DownloadPackageTest, FailedTransferShowsTheDialogAndWritesNothing) {
    // A 404 is a transfer that completes with a body, so it has to be recognised by its status;
    // otherwise the HTML would be saved as the archive. The second reply never gets an answer from
    // the server.
    const std::vector<Reply> replies = {Reply::Status(404, "<html>not here</html>"),
                                        Reply::Fail("Could not connect to server")};
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.error.empty() ? "status" : "transport");
        TearDown();
        SetUp();
        // The listed replies are const, so the delay is set on a copy.
        net->On(ArchiveUrl, Reply(reply).AfterFrames(3));
        Open(0);
        loop().RunFrames(3);
        EXPECT_EQ(Dialog(), "Download failed\nPlease check your internet connections");
        loop().RunFor(2.0);
        EXPECT_FALSE(overlay->IsVisible());
        EXPECT_EQ(QuizCore::UserData::coins, 100);
        EXPECT_EQ(net->Requests().size(), 1u);
        // Listing by ending also catches an archive saved under an unexpected name, which the two
        // checks by exact name below would miss.
        EXPECT_EQ(Platform::Files::List(dataDir(), ".zip"), std::vector<fs::path>{});
        EXPECT_EQ(Platform::Files::List(dataDir(), ".part"), std::vector<fs::path>{});
        EXPECT_FALSE(Platform::Files::Exists(dataDir() / "space.zip"));
        EXPECT_FALSE(Platform::Files::Exists(dataDir() / "space.zip.part"));
    }
}

TEST_F(DownloadPackageTest, ArchiveThatCannotBeOpenedTakesNoCoinsAndLeavesNoFiles) {
    struct Case {
        const char* name;
        std::string body;
    };
    std::vector<std::string> tooMany;
    // 77 names, 0.jpg to 76.jpg: more than a pack of 30 questions may hold, though each name is
    // acceptable by itself.
    for (int i = 0; i < 2 * 30 + 17; ++i) tooMany.push_back(std::to_string(i) + ".jpg");
    // Each body downloads successfully and fails later, at the archive. In the second, one bad
    // name must condemn the whole archive, including its good moon.jpg.
    const std::vector<Case> cases = {
        {"not a zip", "<html>502 Bad Gateway</html>"},
        {"a refused name", ArchiveOf({"moon.jpg", "../evil.jpg"})},
        {"over the entry cap of 30 questions", ArchiveOf(tooMany)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(Platform::Files::MakeDirectories(dataDir() / "space"));
        // Stands for a picture from earlier; a failed archive must leave the pack's directory as
        // it was.
        Platform::Files::WriteAtomic(dataDir() / "space" / "old.jpg", "kept");
        net->On(ArchiveUrl, Reply::Ok(c.body));
        Open(0);
        FinishUnpacking();
        EXPECT_EQ(Dialog(), "This pack could not be opened. Please try again.");
        EXPECT_EQ(modal->txtAction->text, "Okay");
        loop().RunFor(1.0);
        EXPECT_FALSE(overlay->IsVisible());
        EXPECT_EQ(QuizCore::UserData::coins, 100);
        EXPECT_EQ(Urls(), std::vector<std::string>{ArchiveUrl}) << "no coin post, no report";
        // The exact list proves both halves: the old picture is still there and nothing from the
        // refused archive was added.
        EXPECT_EQ(Platform::Files::List(dataDir() / "space"),
                  std::vector<fs::path>{dataDir() / "space" / "old.jpg"});
        EXPECT_FALSE(Platform::Files::Exists(dataDir() / "space.zip"));
        // Where "../evil.jpg" would land if it were resolved from the pack's directory.
        EXPECT_FALSE(fs::exists(dataDir() / "evil.jpg"));
        // Directories beginning with ".unpack-" are temporary, and a failure must remove them as
        // well.
        for (const auto& entry : fs::directory_iterator(dataDir())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".unpack-")) << entry.path();
        }
        EXPECT_FALSE(gameplay->isDownloading);
    }
}

TEST_F(DownloadPackageTest, SecondEntryWhileADownloadRunsIsIgnored) {
    // The delay of 30 frames keeps the first transfer open while the second call comes in.
    net->On(ArchiveUrl, Reply::Ok(archive).AfterFrames(30));
    Open(0);
    int other = 0;
    gameplay->DownloadPackage(space, 0, [&] { ++other; });
    EXPECT_EQ(net->Requests().size(), 1u);
    loop().RunFrames(30);
    FinishUnpacking();
    EXPECT_EQ(Pictures("space"), 30);
}

// ---- Starter archives ---------------------------------------------------------------------

TEST_F(DownloadPackageTest, StarterArchivesAreUnpackedOneAfterAnotherWithoutTheNetwork) {
    // The two lists run in parallel: the name and ID at the same index belong to one pack.
    gameplay->dumpPackgeNames = {"animals", "food"};
    gameplay->dumpPackgeID = {"1", "2"};
    // A file already in the data directory, which unpacking the starter packs must leave
    // untouched.
    Platform::Files::WriteAtomic(dataDir() / "user.json", "{}");
    gameplay->DefaultPacksDownload();
    loop().RunFrames(59);
    EXPECT_FALSE(fs::exists(dataDir() / "animals"));
    loop().Step();
    EXPECT_TRUE(fs::is_directory(dataDir() / "animals")) << "made at 1.0 s";
    // The workers take real time; the frames go on meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The index reaches 2 when both packs are done. The 30 seconds of real time keep a stuck
    // worker from hanging the test, and the short sleep gives the workers time to run between
    // frames.
    while (gameplay->downloadPackIndex < 2 && std::chrono::steady_clock::now() < until) {
        loop().Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(Pictures("animals"), 0);
    EXPECT_GT(Pictures("food"), 0);
    // Equal counts mean that the directory lists nothing besides the pictures.
    EXPECT_EQ(Pictures("animals"),
              static_cast<int>(Platform::Files::List(dataDir() / "animals").size()));
    EXPECT_FALSE(fs::exists(dataDir() / "animals" / "animals")) << "no nested directory";
    EXPECT_EQ(Platform::Files::ReadAll(dataDir() / "user.json"), "{}");
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "animals.zip"));
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "food.zip"));
    EXPECT_TRUE(net->Requests().empty());
    EXPECT_EQ(gameplay->downloadPackIndex, 2) << "the chain has ended";
}

TEST_F(DownloadPackageTest, StarterChainStopsAtAMissingArchiveAndAnEmptyListDoesNothing) {
    // The missing archive comes first and "food" is one that does unpack, as the test above shows,
    // so its absence here means that the chain stopped.
    gameplay->dumpPackgeNames = {"nosuch", "food"};
    gameplay->dumpPackgeID = {"8", "2"};
    gameplay->DefaultPacksDownload();
    loop().RunFor(5.0);
    EXPECT_FALSE(fs::exists(dataDir() / "food"));
    EXPECT_EQ(Platform::Files::List(dataDir(), ".zip"), std::vector<fs::path>{});

    gameplay->dumpPackgeNames.clear();
    gameplay->dumpPackgeID.clear();
    gameplay->DefaultPacksDownload();
    loop().RunFor(5.0);
    EXPECT_FALSE(fs::exists(dataDir() / "food"));
    EXPECT_TRUE(net->Requests().empty());
    gameplay->DownloadPackJson();
    EXPECT_TRUE(net->Requests().empty()) << "no starter list either";
}

TEST_F(DownloadPackageTest, StarterQuestionListsAreFetchedInOrderAndAFailureStopsTheChain) {
    gameplay->dumpPackgeNames = {"animals", "food"};
    gameplay->dumpPackgeID = {"1", "2"};
    // The replies are handed out in order: the first request gets the list, the second the
    // failure.
    net->Next(Reply::Ok(SpaceList));
    net->Next(Reply::Fail("Could not connect to server"));
    // The chain starts from this index, so it is put on the first pack.
    gameplay->downloadJsonIndex = 0;
    gameplay->DownloadPackJson();
    loop().RunFor(0.5);
    ASSERT_EQ(net->Requests().size(), 2u);
    EXPECT_EQ(net->Requests()[0].url, QuestionsUrl);
    EXPECT_EQ(net->Requests()[0].body, "user_id=57&package_id=1");
    EXPECT_EQ(net->Requests()[1].body, "user_id=57&package_id=2");
    // The list is saved under the pack's name, although it was requested by ID.
    EXPECT_NE(File("animals.json").find(R"("question_id":"901")"), std::string::npos);
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "food.json"));
    loop().RunFor(2.0);
    EXPECT_EQ(net->Requests().size(), 2u) << "not retried";
}

}  // namespace
