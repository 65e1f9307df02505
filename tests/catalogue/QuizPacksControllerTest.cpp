// The catalogue's three lists and their tiles: the fetch online and offline, what a reply does to
// the lists, the file and the tiles, the moves of a pack from list to list, its progress, and what
// the player sees when no catalogue could be had.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CatalogueTest.h"
#include "core/PrefKeys.h"
#include "core/UserGameData.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/store/Prefs.h"

namespace {

using namespace CatalogueTesting;
using NetTesting::Reply;
using QuizCore::PackageListData;
using Strings = std::vector<std::string>;

class QuizPacksControllerTest : public CatalogueTest {
  protected:
    // A catalogue applied as the server's reply would be.
    void Apply(const std::vector<Json>& all, const std::vector<Json>& your,
               const std::vector<Json>& completed) {
        // Skips GetTotalPacks and its request, so a test that calls this can still count the
        // requests of a later fetch from zero.
        ASSERT_TRUE(
            controller->ResponseTotalPacks(200, CatalogueReply(all, your, completed), true));
    }
    // Returns a shared pointer by value, so a test can hold the record while it moves to another
    // list. An index past the end throws and fails the test.
    std::shared_ptr<QuizCore::PackageData> Your(std::size_t i) {
        return PackageListData::yourPackageList.at(i);
    }
};

TEST_F(QuizPacksControllerTest, AReplyFillsTheListsInTheServersOrderAndBuildsOneTileEach) {
    // Switched on by hand because Apply does not go through the fetch. The Busy check below then
    // shows that handling the reply is what switches it off.
    loading->EnableLoading(true);
    // The ids are deliberately out of numeric order, so a sort anywhere on the way to the lists or
    // tiles would show.
    Apply({PackJson("9"), PackJson("3")}, {PackJson("5"), PackJson("1"), PackJson("7")},
          {PackJson("2", 4, 4)});
    EXPECT_EQ(Ids(PackageListData::allPackageList), (Strings{"9", "3"}));
    EXPECT_EQ(Ids(PackageListData::yourPackageList), (Strings{"5", "1", "7"}));
    EXPECT_EQ(Ids(PackageListData::completePackageList), (Strings{"2"}));
    EXPECT_EQ(Ids(TilesUnder(controller->allPackParent)), (Strings{"9", "3"}));
    EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"5", "1", "7"}));
    EXPECT_EQ(Ids(TilesUnder(controller->completePackParent)), (Strings{"2"}));
    EXPECT_EQ(Ids(controller->yourPackageListObj), (Strings{"5", "1", "7"}));
    // The tile and the list hold the very same record.
    EXPECT_EQ(controller->yourPackageListObj[1]->packageData.get(), Your(1).get());
    // The kind follows the list: 0 for new packs, 1 for the player's own and 2 for completed ones.
    EXPECT_EQ(controller->yourPackageListObj[1]->packType, 1);
    EXPECT_EQ(controller->completePackListObj[0]->packType, 2);
    EXPECT_FALSE(Busy());
    // The saved file keeps the shape of the server's reply, with its result code and message,
    // because the offline path reads it back as a reply.
    const Json file = Json::parse(Platform::Files::ReadAll(CatalogueFile()).value());
    EXPECT_EQ(file["ResultCode"], "1");
    EXPECT_EQ(file["Message"], "Packages list");
    EXPECT_EQ(file["your_packages"][2]["package_id"], "7");
    EXPECT_EQ(file["packages"][0]["package_slug"], "slug9");
}

TEST_F(QuizPacksControllerTest, ThreeEmptyArraysGiveNoTilesAndHideTheIndicator) {
    Apply({PackJson("9")}, {}, {});
    // Deleting tiles leaves the lists filled, so pack 9 is still in its list when the empty
    // catalogue arrives. That catalogue must clear it.
    controller->DeleteAllPacks();
    loop().Step();
    // With no tile to build, the indicator still has to go, or the player would wait on an empty
    // screen.
    loading->EnableLoading(true);
    Apply({}, {}, {});
    EXPECT_TRUE(PackageListData::allPackageList.empty());
    EXPECT_TRUE(controller->allPackageListObj.empty());
    EXPECT_EQ(controller->allPackParent->childCount(), 0u);
    EXPECT_FALSE(Busy());
}

TEST_F(QuizPacksControllerTest, OnlineFetchPostsTheUserIdAndAppliesTheReplyWhenItArrives) {
    // The reply comes on the third frame: after two the request is out and nothing has changed,
    // and one more step brings the lists, the file and the end of the indicator.
    net->On(PacksUrl, Reply::Ok(CatalogueReply({PackJson("4")}, {}, {})).AfterFrames(3));
    controller->GetTotalPacks();
    EXPECT_TRUE(Busy());
    loop().RunFrames(2);
    ASSERT_EQ(net->RequestsTo(PacksUrl).size(), 1u);
    EXPECT_EQ(net->RequestsTo(PacksUrl)[0].body, "user_id=57");
    EXPECT_TRUE(Busy());
    // The lists are left alone while the request is pending and change only with the reply.
    EXPECT_TRUE(PackageListData::allPackageList.empty());
    loop().Step();
    EXPECT_EQ(Ids(PackageListData::allPackageList), (Strings{"4"}));
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(Platform::Files::Exists(CatalogueFile()));
}

TEST_F(QuizPacksControllerTest, OfflineTheSavedFileIsReadAndNotRewritten) {
    // Written by hand, with its own spacing: a rewrite would change the bytes.
    const std::string saved = CatalogueReply({PackJson("8")}, {PackJson("6", 8, 3)}, {}) + "\n\n";
    ASSERT_TRUE(Platform::Files::WriteAtomic(CatalogueFile(), saved));
    NetworkController::isDisconnect = true;
    controller->GetTotalPacks();
    // No frame has run since the call, so the offline path reads the file and builds the tiles
    // before it returns.
    EXPECT_EQ(Ids(PackageListData::yourPackageList), (Strings{"6"}));
    EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"6"}));
    EXPECT_EQ(Platform::Files::ReadAll(CatalogueFile()), saved);
    EXPECT_FALSE(Busy());
    // Some frames are run first so that a request sent late would also be caught.
    loop().RunFrames(5);
    EXPECT_TRUE(net->RequestsTo(PacksUrl).empty());
}

TEST_F(QuizPacksControllerTest, OfflineWithoutAFileShowsTheConnectionNotice) {
    // Fills the lists and writes the file. With the file then deleted, pack 8 is left in memory
    // alone, which shows whether the failed read clears the lists.
    Apply({PackJson("8")}, {}, {});
    NetworkController::isDisconnect = true;
    ASSERT_TRUE(Platform::Files::Delete(CatalogueFile()));
    controller->GetTotalPacks();
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(notice->IsShown());
    // The empty text means the "Try again" dialog was not raised as well: offline without a file
    // has its own notice.
    EXPECT_EQ(modal->txtDescription->text, "");
    EXPECT_EQ(Ids(PackageListData::allPackageList), (Strings{"8"})) << "the lists keep theirs";
}

TEST_F(QuizPacksControllerTest, AFetchThatYieldsNothingOffersTryAgain) {
    struct Case {
        const char* what;
        Reply reply;
        Strings allAfter;  // what the lists hold after the fault
        bool fileWritten;
    };
    Json noPrice = PackJson("12");
    // The price is a required key, unlike the thumbnail and hint coins, whose absence is accepted.
    // Without it the whole catalogue counts as failed.
    noPrice.erase("package_price");
    // The first four replies are turned down before a list is touched, so pack 1 stays. In the
    // last the new packs are already being read: the old list is gone, 11 is in, and 12 fails for
    // want of a price, leaving just 11.
    const std::vector<Case> cases = {
        {"no connection", Reply::Fail("Could not connect to server"), {"1"}, false},
        {"error status", Reply::Status(500, "oops"), {"1"}, false},
        {"refused", Reply::Ok(CatalogueReply({PackJson("11")}, {}, {}, "0")), {"1"}, false},
        {"not JSON", Reply::Ok("<html>"), {"1"}, false},
        // The list being read keeps what was parsed before the fault.
        {"a pack without a price",
         Reply::Ok(CatalogueReply({PackJson("11"), noPrice}, {}, {})),
         {"11"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh fixture. The framework has already run SetUp before the first and
        // will run TearDown after the last, so calling them in this order keeps them paired.
        TearDown();
        SetUp();
        Apply({PackJson("1")}, {}, {});
        // With a saved catalogue in place the failure would fall back to it and no dialog would
        // appear.
        ASSERT_TRUE(Platform::Files::Delete(CatalogueFile()));
        const std::size_t tiles = controller->allPackParent->childCount();
        // Replies set for one address are served in turn: the first fetch gets the fault and the
        // retry gets pack 20.
        net->On(PacksUrl, c.reply);
        net->On(PacksUrl, Reply::Ok(CatalogueReply({PackJson("20")}, {}, {})));  // the retry's
        controller->GetTotalPacks();
        loop().RunFrames(2);
        EXPECT_FALSE(Busy());
        EXPECT_EQ(modal->txtDescription->text, "Couldn't load the packs.");
        EXPECT_EQ(modal->txtAction->text, "Try again");
        EXPECT_EQ(Ids(PackageListData::allPackageList), c.allAfter);
        // Compared with the count before the fetch, not with zero, because pack 1's tile still
        // stands. This holds even in the last case, where the list itself has changed to 11.
        EXPECT_EQ(controller->allPackParent->childCount(), tiles) << "no tiles built";
        EXPECT_EQ(Platform::Files::Exists(CatalogueFile()), c.fileWritten);
        modal->ActionClickEvent();
        // The button starts the new fetch at once, before a frame has run.
        EXPECT_TRUE(Busy());
        loop().RunFrames(2);
        // Two in all, the failed request and the retry: the failure did not repeat the request by
        // itself.
        EXPECT_EQ(net->RequestsTo(PacksUrl).size(), 2u);
        EXPECT_EQ(Ids(PackageListData::allPackageList), (Strings{"20"}));
    }
}

// A returning player whose fetch fails (the first probe not back yet, a server in trouble) plays
// from the catalogue saved by the last fetch that worked, and is not told to set the game up.
TEST_F(QuizPacksControllerTest, AFailedFetchFallsBackToTheSavedCatalogue) {
    // No column for the outcome, since each case must end the same way: the saved packs shown, no
    // dialog, and the file untouched.
    struct Case {
        const char* what;
        Reply reply;
        bool offlineAfter;  // what the probe has said by the time the reply comes
    };
    const std::vector<Case> cases = {
        {"offline, the probe answering after the post", Reply::Fail("Could not connect"), true},
        {"no connection", Reply::Fail("Could not connect to server"), false},
        {"error status", Reply::Status(500, "oops"), false},
        {"refused", Reply::Ok(CatalogueReply({PackJson("11")}, {}, {}, "0")), false},
        {"not JSON", Reply::Ok("<html>"), false},
        {"too many redirects", Reply::Fail("Maximum (8) redirects followed"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::string saved = CatalogueReply({PackJson("8")}, {PackJson("6", 8, 3)}, {});
        // Written directly to disk without being applied, so packs 8 and 6 can reach the lists
        // only by way of the file.
        ASSERT_TRUE(Platform::Files::WriteAtomic(CatalogueFile(), saved));
        net->On(PacksUrl, c.reply);
        controller->GetTotalPacks();
        // Changed after the call on purpose. The fetch has already taken the online path and
        // posted, as the single request below confirms, and the flag matters only when the reply
        // is handled.
        NetworkController::isDisconnect = c.offlineAfter;
        loop().RunFrames(2);
        ASSERT_EQ(net->RequestsTo(PacksUrl).size(), 1u);
        EXPECT_EQ(Ids(PackageListData::allPackageList), (Strings{"8"}));
        EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"6"}));
        EXPECT_FALSE(notice->IsShown()) << "the set-up notice is for a game never set up";
        EXPECT_EQ(modal->txtDescription->text, "");
        EXPECT_FALSE(Busy());
        // A comparison of the whole text, so even saving the same packs again in another layout
        // would fail.
        EXPECT_EQ(Platform::Files::ReadAll(CatalogueFile()), saved) << "kept as it was";
    }
}

// A disk that takes no more writes must not cost the player the catalogue that just arrived.
TEST_F(QuizPacksControllerTest, ACatalogueThatCannotBeSavedIsStillShown) {
    // A plain file under this name would stand in the way of the directory made next.
    if (Platform::Files::Exists(CatalogueFile())) {
        ASSERT_TRUE(Platform::Files::Delete(CatalogueFile()));
    }
    // A directory where the file should be makes every write of it fail, as a full disk would.
    ASSERT_TRUE(Platform::Files::MakeDirectories(CatalogueFile()));
    net->On(PacksUrl, Reply::Ok(CatalogueReply({PackJson("4")}, {}, {})));
    controller->GetTotalPacks();
    loop().RunFrames(2);
    EXPECT_EQ(Ids(PackageListData::allPackageList), (Strings{"4"}));
    // Lists and tiles are complete although the write failed, so saving is not a condition for
    // showing.
    EXPECT_EQ(Ids(TilesUnder(controller->allPackParent)), (Strings{"4"}));
    EXPECT_FALSE(Busy());
    // The dialog tells of the storage and offers just "OK", since the fetch worked and there is
    // nothing to try again.
    EXPECT_EQ(modal->txtDescription->text, QuizPacksController::StorageFullMessage);
    EXPECT_EQ(modal->txtAction->text, "OK");
}

TEST_F(QuizPacksControllerTest, MissingOptionalKeysParseAsEmptyAndZero) {
    Json pack = PackJson("3");
    pack.erase("package_thumbnail_image");
    pack.erase("hint_coin");
    pack.erase("hint_advertise_coin");
    Apply({pack}, {}, {});
    // A reference into the record the list owns, good for as long as the catalogue stays applied.
    const auto& parsed = *PackageListData::allPackageList.at(0);
    EXPECT_EQ(parsed.package_thumbnail_image, "");
    EXPECT_EQ(parsed.hint_coin, 0);
    EXPECT_EQ(parsed.hint_advertise_coin, 0);
}

TEST_F(QuizPacksControllerTest, UnlockingTheLastNewPackPutsItLastInYourPacksUntilItLoads) {
    Apply({PackJson("3")}, {PackJson("5"), PackJson("1")}, {});
    // Taken before the move so that the check below can tell the same tile was carried over, not a
    // new one built.
    QuizPackData* tile = controller->allPackageListObj.at(0);
    // This copy of the shared pointer keeps the record alive while it leaves one list and enters
    // the other.
    const auto pack = PackageListData::allPackageList.at(0);
    QuizCore::UserGameData::currentPackage = pack;
    pack->total_attemping = 0;
    controller->MovePackge(pack);
    EXPECT_TRUE(PackageListData::allPackageList.empty());
    EXPECT_TRUE(controller->allPackageListObj.empty());
    EXPECT_EQ(Ids(PackageListData::yourPackageList), (Strings{"5", "1", "3"}));
    EXPECT_EQ(controller->yourPackageListObj.back(), tile);
    // Three orders must agree after a move: the records, the tile list and the children on screen.
    EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"5", "1", "3"}));
    EXPECT_EQ(tile->packType, 1);
    // The moved tile also changes its look from kind 0 to kind 1, with the percentage in place of
    // the price.
    EXPECT_TRUE(tile->percantageObject->activeSelf());
    EXPECT_FALSE(tile->priceObject->activeSelf());
    // The move saves the catalogue itself, so an unlocked pack is on disk before it is first
    // played.
    const Json file = Json::parse(Platform::Files::ReadAll(CatalogueFile()).value());
    EXPECT_EQ(file["your_packages"][2]["package_id"], "3");
    EXPECT_EQ(file["packages"].size(), 0u);
    // Your_packs is counted after the move: two before, three now. The purchase is logged second,
    // under the pack's slug.
    EXPECT_EQ(Events(), (Strings{R"({"event":"Main_Screen","parameters":{"Your_packs":3}})",
                                 R"({"event":"Pack_Buy","parameters":{"slug3":1.0}})"}));

    // Bringing the pack to the front turns 5, 1, 3 into 3, 5, 1. The others shift back by one and
    // keep their order among themselves.
    controller->ReOrderPackage(pack);
    EXPECT_EQ(Ids(PackageListData::yourPackageList), (Strings{"3", "5", "1"}));
    EXPECT_EQ(Ids(controller->yourPackageListObj), (Strings{"3", "5", "1"}));
    EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"3", "5", "1"}));
}

TEST_F(QuizPacksControllerTest, MovesOfAPackThatIsNotThereChangeNothing) {
    Apply({PackJson("3")}, {PackJson("5"), PackJson("1")}, {});
    // A record that belongs to no list. Only its id is filled in, which is what the lookups go by.
    const auto stranger = std::make_shared<QuizCore::PackageData>();
    stranger->package_id = "77";
    // With the file gone, a save by one of the calls below would bring it back and be noticed at
    // the end.
    ASSERT_TRUE(Platform::Files::Delete(CatalogueFile()));
    // A pack already in front needs no move and must not cause a save either.
    controller->ReOrderPackage(Your(0));                             // already first
    controller->ReOrderPackage(PackageListData::allPackageList[0]);  // not in your packs
    controller->ReOrderPackage(stranger);
    controller->MovePackge(stranger);
    controller->YourToComplete(stranger);
    controller->StoreJsonFile(stranger);
    // Identity is the exact text: "05" is not "5".
    stranger->package_id = "05";
    controller->MovePackge(stranger);
    EXPECT_EQ(Ids(PackageListData::yourPackageList), (Strings{"5", "1"}));
    EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"5", "1"}));
    EXPECT_EQ(Ids(PackageListData::allPackageList), (Strings{"3"}));
    EXPECT_FALSE(Platform::Files::Exists(CatalogueFile()));
    EXPECT_TRUE(Events().empty());
}

TEST_F(QuizPacksControllerTest, EightQuestionsShowTwelveThenThirtyEightAndTheFileFollowsThePost) {
    Apply({}, {PackJson("5", 8, 0)}, {});
    const auto pack = Your(0);
    QuizCore::UserGameData::currentPackage = pack;
    QuizPackData* tile = controller->yourPackageListObj[0];
    // 1 of 8 is 12.5, which rounds to 12. The answer count goes up at once and the tile follows
    // it, while the record's stored percentage waits for StoreJsonFile.
    controller->StoreSelectedPackageData(pack);
    EXPECT_EQ(tile->packPercantage->text, "12%");
    EXPECT_FLOAT_EQ(pack->percentage, 0) << "stored once the answer is posted";
    controller->StoreJsonFile(pack);
    EXPECT_FLOAT_EQ(pack->percentage, 12);
    Json file = Json::parse(Platform::Files::ReadAll(CatalogueFile()).value());
    EXPECT_EQ(file["your_packages"][0]["percentage"], 12);
    // Two answers with no save between them: 2 of 8 is 25, then 3 of 8 is 37.5, which rounds to
    // 38. The file still says 12 until the next StoreJsonFile.
    controller->StoreSelectedPackageData(pack);
    controller->StoreSelectedPackageData(pack);
    EXPECT_EQ(tile->packPercantage->text, "38%");
    controller->StoreJsonFile(pack);
    file = Json::parse(Platform::Files::ReadAll(CatalogueFile()).value());
    EXPECT_EQ(file["your_packages"][0]["percentage"], 38);
    EXPECT_EQ(file["your_packages"][0]["total_attemping"], 3);
}

TEST_F(QuizPacksControllerTest, PercentagesRoundHalvesToEven) {
    struct Case {
        int done, total, percent;
    };
    // Exact halves go to the even neighbour: 12.5 gives 12 but 37.5 gives 38, 62.5 gives 62 but
    // 87.5 gives 88, 0.5 gives 0 and 1.5 gives 2. Rounding halves up would give 13, 63 and 1
    // instead. Others go to the nearest, so 2 of 3 gives 67. A pack without questions gives 0 and
    // must not divide by zero.
    const Case cases[] = {{1, 8, 12}, {3, 8, 38},  {2, 3, 67},  {1, 3, 33}, {5, 8, 62},
                          {7, 8, 88}, {1, 200, 0}, {3, 200, 2}, {0, 0, 0},  {5, 5, 100}};
    for (const Case& c : cases) {
        QuizCore::PackageData pack;
        pack.total_attemping = c.done;
        pack.total_question = c.total;
        EXPECT_EQ(QuizPacksController::GetPercentage(pack), c.percent) << c.done << "/" << c.total;
    }
}

TEST_F(QuizPacksControllerTest, TheAnswerThatFinishesAPackMovesItToTheEndOfTheCompletedPacks) {
    // Pack 5 has one of its two questions left, so a single answer completes it. Pack 6 stays
    // behind to show that just the finished pack leaves the list.
    Apply({}, {PackJson("5", 2, 1), PackJson("6", 8, 0)}, {PackJson("2", 3, 3)});
    const auto pack = Your(0);
    QuizPackData* tile = controller->yourPackageListObj[0];
    QuizCore::UserGameData::currentPackage = pack;
    ASSERT_TRUE(Platform::Files::Delete(CatalogueFile()));
    // Returns the record it was given, even though that record has changed lists by then.
    EXPECT_EQ(controller->StoreSelectedPackageData(pack), pack);
    EXPECT_EQ(Ids(PackageListData::yourPackageList), (Strings{"6"}));
    EXPECT_EQ(Ids(PackageListData::completePackageList), (Strings{"2", "5"}));
    EXPECT_EQ(Ids(controller->completePackListObj), (Strings{"2", "5"}));
    EXPECT_EQ(Ids(TilesUnder(controller->completePackParent)), (Strings{"2", "5"}));
    // The same tile moves over and takes the look of kind 2, with the tick in place of the
    // percentage.
    EXPECT_EQ(tile->packType, 2);
    EXPECT_TRUE(tile->tickImageObj->activeSelf());
    EXPECT_FALSE(tile->packPercantage->gameObject().activeSelf());
    // The file deleted above is back without a call to StoreJsonFile: finishing a pack saves by
    // itself, unlike an ordinary answer.
    const Json file = Json::parse(Platform::Files::ReadAll(CatalogueFile()).value());
    EXPECT_EQ(file["completed_packages"][1]["package_id"], "5");
    EXPECT_EQ(file["completed_packages"][1]["total_attemping"], 2);
    // The order is part of the check: the average at 100, then the completed count after the move,
    // then the completion under the slug. Starting from half logs no halfway event, since the
    // answer goes from 50 straight to 100.
    EXPECT_EQ(Events(), (Strings{R"({"event":"slug5","parameters":{"Average_Pack":100}})",
                                 R"({"event":"Main_Screen","parameters":{"Completed_packs":2}})",
                                 R"({"event":"slug5","parameters":{"Complete_Pack":1}})"}));
}

TEST_F(QuizPacksControllerTest, DeletingTheTilesLeavesTheListsAndAFetchRebuildsThem) {
    Apply({PackJson("3")}, {PackJson("5")}, {});
    controller->DeleteAllPacks();
    // The child counts are read after a frame has passed, which gives the deleted tiles time to
    // leave their parents.
    loop().Step();
    EXPECT_EQ(controller->allPackParent->childCount(), 0u);
    EXPECT_EQ(controller->yourPackParent->childCount(), 0u);
    // The records outlive their tiles, so progress can still be counted while nothing is on
    // screen.
    EXPECT_EQ(Ids(PackageListData::yourPackageList), (Strings{"5"}));
    // A progress refresh before the next catalogue finds no tile rather than a freed one.
    controller->StoreSelectedPackageData(Your(0));
    // The answer is counted even with no tile to show it.
    EXPECT_EQ(Your(0)->total_attemping, 1);
    Apply({PackJson("3")}, {PackJson("5")}, {});
    EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"5"}));
}

TEST_F(QuizPacksControllerTest, ATappedTileIsAnnouncedWithItsPictureAndKind) {
    std::vector<std::string> heard;
    QuizPacksController::packageDetailEvent.Add(
        [&](const std::shared_ptr<QuizCore::PackageData>& pack, const Platform::Picture& picture,
            int kind) {
            heard.push_back(pack->package_id + " " + (picture ? "picture" : "none") + " " +
                            std::to_string(kind));
        });
    // This record is in none of the lists. SelectPackProduct passes on what it is given without
    // looking the pack up.
    const auto pack = std::make_shared<QuizCore::PackageData>();
    pack->package_id = "4";
    controller->SelectPackProduct(pack, defaultPicture, 0);
    // An empty picture is no reason to hold the event back: the listener gets it and must cope
    // with there being none.
    controller->SelectPackProduct(pack, {}, 1);
    EXPECT_EQ(heard, (Strings{"4 picture 0", "4 none 1"}));
}

}  // namespace

namespace {

// Adds catalogues too large for one frame. The tests count in multiples of the controller's own
// slice size, so they keep their meaning if that size is changed.
class LargeCatalogueTest : public QuizPacksControllerTest {
  protected:
    static constexpr std::size_t Slice = QuizPacksController::TilesPerFrame;
    // Makes 2 * Slice + 10 new packs and 5 of the player's. The first slice is built at once and
    // the second on the next frame. The last 10 new packs and the 5 others share the third, so the
    // player's tiles are the last to come.
    void ApplyLarge() {
        std::vector<Json> all, your;
        for (std::size_t i = 0; i < 2 * Slice + 10; ++i)
            all.push_back(PackJson("a" + std::to_string(i)));
        for (int i = 0; i < 5; ++i) your.push_back(PackJson("y" + std::to_string(i)));
        Apply(all, your, {});
    }
    // Compares each tile list with its data list, order included. The children can be left out for
    // the case where an earlier catalogue's tiles still stand under the same parents.
    void ExpectTilesInStep(bool children = true) {
        EXPECT_EQ(Ids(controller->allPackageListObj), Ids(PackageListData::allPackageList));
        EXPECT_EQ(Ids(controller->yourPackageListObj), Ids(PackageListData::yourPackageList));
        EXPECT_EQ(Ids(controller->completePackListObj), Ids(PackageListData::completePackageList));
        if (!children) return;
        EXPECT_EQ(Ids(TilesUnder(controller->allPackParent)), Ids(PackageListData::allPackageList));
        EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)),
                  Ids(PackageListData::yourPackageList));
    }
};

TEST_F(LargeCatalogueTest, ThousandsOfPacksAreBuiltASliceAFrameInTheListsOrder) {
    loading->EnableLoading(true);
    ApplyLarge();
    EXPECT_EQ(controller->allPackageListObj.size(), Slice) << "the first slice, at once";
    // New packs are built first, so none of the player's tiles exist yet while their records are
    // already in the list.
    EXPECT_TRUE(controller->yourPackageListObj.empty());
    EXPECT_TRUE(controller->spawning());
    EXPECT_FALSE(Busy()) << "the first tiles are there: the indicator goes";
    loop().Step();
    EXPECT_EQ(controller->allPackageListObj.size(), 2 * Slice);
    loop().Step();
    // The third slice carries over from the new packs into the player's, and building ends with
    // it.
    EXPECT_FALSE(controller->spawning());
    ExpectTilesInStep();
}

// Whatever needs a tile that is not built yet builds the rest first, so every tile list stays
// in step with its data list.
TEST_F(LargeCatalogueTest, AMoveOrAProgressWhileBuildingFinishesTheTilesFirst) {
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // Each action reaches for something beyond the first slice, or replaces the lists, while tiles
    // are still owed. Slice + 3 lies in the second slice, and the player's packs come in the
    // third.
    const Case cases[] = {
        {"an unlock of a pack not built yet",
         [this] { controller->MovePackge(PackageListData::allPackageList.at(Slice + 3)); }},
        {"the progress of a your pack not built yet",
         [this] {
             QuizCore::UserGameData::currentPackage = Your(4);
             controller->StoreSelectedPackageData(Your(4));
             // The last tile of all. It must exist by the time the call returns, and already show
             // the new percentage.
             EXPECT_EQ(controller->yourPackageListObj.at(4)->packPercantage->text, "12%");
         }},
        {"a pack moved to the front", [this] { controller->ReOrderPackage(Your(3)); }},
        {"a new catalogue",
         [this] {
             // Applying again first completes the old catalogue's 2 * Slice + 10 new tiles and
             // then builds one slice of its own under the same parent, which makes 3 * Slice + 10.
             ApplyLarge();
             // The tiles of the first were all built, and stay (the caller deletes them).
             EXPECT_EQ(controller->allPackParent->childCount(), 3 * Slice + 10);
             // The second catalogue is itself being built in slices. Finishing it here lets the
             // check on spawning below hold for this case too.
             controller->FinishSpawning();
         }},
    };
    for (const Case& c : cases) {
        // The tiles of the previous case go first, and the step lets them leave their parents.
        // Otherwise they would be counted among the children of this one.
        controller->DeleteAllPacks();
        loop().Step();
        ApplyLarge();
        // Without tiles still to build, the case would pass without testing anything.
        ASSERT_TRUE(controller->spawning()) << c.name;
        c.act();
        EXPECT_FALSE(controller->spawning()) << c.name;
        SCOPED_TRACE(c.name);
        // The name is made a string so that the text is compared and not two pointers. After a new
        // catalogue the old tiles stand beside the new ones, so the children cannot match the
        // lists.
        ExpectTilesInStep(std::string(c.name) != "a new catalogue");
    }
}

}  // namespace

namespace {

// Takes the pack by value, so the language is set on a copy and the caller's own is unchanged.
Json InLanguage(Json pack, const char* language) {
    pack["language"] = language;
    return pack;
}

}  // namespace

TEST_F(QuizPacksControllerTest, NewPacksInThePlayersLanguageComeFirstAndTheOthersWaitApart) {
    Platform::GameObject& others = controller->gameObject().AddChild("OtherLanguagePacks");
    // Set before the catalogue is applied, because tiles are sorted between the two parents as
    // they are built.
    controller->otherLanguagePackParent = &others;
    Platform::Prefs::SetString(QuizCore::PrefKeys::Language, "fr");
    // The player reads French, so 9 and 5 belong in the main place. Pack 3 names no language and 4
    // is Russian, so both go to the other parent. Each group keeps the server's order.
    Apply({InLanguage(PackJson("9"), "fr"), PackJson("3"), InLanguage(PackJson("4"), "ru"),
           InLanguage(PackJson("5"), "fr")},
          {InLanguage(PackJson("6"), "ru")}, {});
    EXPECT_EQ(Ids(TilesUnder(controller->allPackParent)), (Strings{"9", "5"}));
    EXPECT_EQ(Ids(TilesUnder(&others)), (Strings{"3", "4"})) << "a pack naming none is English";
    EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"6"}))
        << "a pack the player has stays whatever its language";
    // The lists keep the server's order; only where the tiles stand differs.
    EXPECT_EQ(Ids(PackageListData::allPackageList), (Strings{"9", "3", "4", "5"}));
    EXPECT_EQ(Ids(controller->allPackageListObj), (Strings{"9", "3", "4", "5"}));

    // A pack of another language, unlocked, is the player's like any other.
    QuizCore::UserGameData::currentPackage = PackageListData::allPackageList[2];
    // Pack 4 leaves the other languages' parent, not the main one. The move has to find its tile
    // wherever it stands.
    controller->MovePackge(PackageListData::allPackageList[2]);
    EXPECT_EQ(Ids(TilesUnder(&others)), (Strings{"3"}));
    EXPECT_EQ(Ids(TilesUnder(controller->yourPackParent)), (Strings{"6", "4"}));

    Platform::Prefs::SetString(QuizCore::PrefKeys::Language, "en");
    // Sorts the tiles already standing by the new choice, with no fetch and no rebuilding. In
    // English, pack 3 comes to the main place and 9 and 5 go to the other. Pack 4 is the player's
    // by now and is not sorted.
    controller->ArrangeByLanguage();
    EXPECT_EQ(Ids(TilesUnder(controller->allPackParent)), (Strings{"3"}));
    EXPECT_EQ(Ids(TilesUnder(&others)), (Strings{"9", "5"}));

    controller->DeleteAllPacks();
    loop().Step();
    EXPECT_TRUE(others.children().empty()) << "the other languages' tiles go with the rest";
}

TEST_F(QuizPacksControllerTest, ACatalogueFromBeforePacksHadALanguageIsAllEnglish) {
    Platform::GameObject& others = controller->gameObject().AddChild("OtherLanguagePacks");
    controller->otherLanguagePackParent = &others;
    Platform::Prefs::SetString(QuizCore::PrefKeys::Language, "en");
    Apply({PackJson("9"), PackJson("3")}, {PackJson("5")}, {});
    EXPECT_EQ(Ids(TilesUnder(controller->allPackParent)), (Strings{"9", "3"}));
    EXPECT_TRUE(others.children().empty());
    // The missing language is filled in on the record itself, for the player's own packs as for
    // new ones.
    EXPECT_EQ(PackageListData::yourPackageList.at(0)->language, "en");
    // The saved catalogue now names it, and reads back the same.
    const Json file = Json::parse(Platform::Files::ReadAll(CatalogueFile()).value());
    EXPECT_EQ(file["packages"][1]["language"], "en");
}
