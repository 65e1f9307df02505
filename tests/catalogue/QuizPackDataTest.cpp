// Pack tiles: what each list kind shows, the two picture loads with their flat JPEG cache, the
// tap rule and the progress analytics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTest.h"
#include "core/UserGameData.h"

namespace {

using namespace CatalogueTesting;
using NetTesting::Reply;
using QuizCore::PackageListData;
using Strings = std::vector<std::string>;

// Encodes an 8 by 6 picture of one colour. The tests tell pictures apart by width, so a tile or
// cache file reporting 8 holds these bytes decoded.
std::string Png(Platform::Colour colour) {
    return Platform::Picture::Solid(8, 6, colour).EncodePng();
}

// Looks for the two bytes FF D8 that open a JPEG, not for a name ending. The casts matter: where
// char is signed, byte 0xFF reads as -1 and would not equal 0xFF. The size test keeps the indexing
// in range for empty or very short files.
bool IsJpeg(const std::string& bytes) {
    return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

class QuizPackDataTest : public CatalogueTest {
  protected:
    // Builds the path without touching the disk, so it serves both to plant files before a
    // catalogue is applied and to look for files written after it.
    std::filesystem::path Cache(const std::string& name) const {
        return dataDir() / "DownloadFile" / name;
    }
    // Hands the lists straight to the reply handler, so no catalogue request appears in the
    // network's log and the request counts below are pictures alone. A failed ASSERT_TRUE returns
    // from this helper, not from the test that called it.
    void Apply(const std::vector<Json>& all, const std::vector<Json>& your,
               const std::vector<Json>& completed) {
        ASSERT_TRUE(
            controller->ResponseTotalPacks(200, CatalogueReply(all, your, completed), true));
    }
};

TEST_F(QuizPackDataTest, EachListKindShowsItsGroup) {
    // 4 of 10 answered and the stored percentage of 40 agree, so the "40%" below is the expected
    // text whichever of the two is read.
    Json started = PackJson("5", 10, 4);
    started["percentage"] = 40;
    Apply({PackJson("3")}, {started}, {PackJson("2", 4, 4)});
    const QuizPackData* all = controller->allPackageListObj[0];
    EXPECT_EQ(all->packTitle->text, "Pack 3");
    EXPECT_FALSE(all->percantageObject->activeSelf());
    EXPECT_TRUE(all->priceObject->activeSelf());
    EXPECT_EQ(all->packPrice->text, "100") << "the template's price text stays";
    const QuizPackData* your = controller->yourPackageListObj[0];
    EXPECT_TRUE(your->percantageObject->activeSelf());
    EXPECT_FALSE(your->priceObject->activeSelf());
    EXPECT_EQ(your->packPercantage->text, "40%");
    EXPECT_FALSE(your->tickImageObj->activeSelf());
    const QuizPackData* done = controller->completePackListObj[0];
    EXPECT_TRUE(done->tickImageObj->activeSelf());
    // On a finished pack the tick stands in for the percentage, so it is the text's own object
    // that is checked here.
    EXPECT_FALSE(done->packPercantage->gameObject().activeSelf());
    EXPECT_FALSE(done->priceObject->activeSelf());

    // A kind outside 0 to 2 changes none of the groups.
    QuizPackData* odd = controller->allPackageListObj[0];
    // Kind 7 is applied over a tile already set up as kind 0, so the two checks below expect what
    // kind 0 left: the price shown and the percentage hidden.
    odd->SetQuizPackData(PackageListData::allPackageList[0], 7);
    EXPECT_FALSE(odd->percantageObject->activeSelf());
    EXPECT_TRUE(odd->priceObject->activeSelf());
}

TEST_F(QuizPackDataTest, AFullCacheServesEveryPictureAfterATenthOfASecondWithoutTheNetwork) {
    const std::string jpeg =
        Platform::Picture::Solid(8, 8, Platform::Colour::Hex(0xFF0000)).EncodeJpeg();
    // Two files for each of three packs. A pack picture is cached under its image name, as in
    // p1.jpg, and a thumbnail under its slug, as in slug1.thumbnail.jpg. Were one of the six
    // missing or misnamed, its tile would turn to the network and the last check would fail.
    for (const char* id : {"1", "2", "3"}) {
        ASSERT_TRUE(Platform::Files::WriteAtomic(Cache(std::string("p") + id + ".jpg"), jpeg));
        ASSERT_TRUE(
            Platform::Files::WriteAtomic(Cache(std::string("slug") + id + ".thumbnail.jpg"), jpeg));
    }
    Apply({PackJson("1"), PackJson("2")}, {PackJson("3")}, {});
    // Frames are counted from here because the loop may already have run during set-up. At 60
    // frames a second the fifth frame is still short of the tenth of a second and the sixth
    // reaches it.
    const std::int64_t start = loop().FrameCount();
    while (loop().FrameCount() - start < 5) loop().Step();  // 5 frames: 0.083 s
    // A cached picture waits out the delay as well, so until then the template's picture shows and
    // the thumbnail is empty.
    for (const QuizPackData* tile : controller->allPackageListObj) {
        EXPECT_EQ(tile->packageImage->picture, defaultPicture);
        EXPECT_FALSE(tile->thumbnailImage);
    }
    loop().Step();  // 6 frames: 0.1 s
    for (const auto* list : {&controller->allPackageListObj, &controller->yourPackageListObj}) {
        for (const QuizPackData* tile : *list) {
            EXPECT_TRUE(tile->packPictureLoaded());
            EXPECT_EQ(tile->packageImage->picture.width(), 8);
            EXPECT_TRUE(tile->thumbnailImage);
        }
    }
    EXPECT_TRUE(net->Requests().empty());
}

TEST_F(QuizPackDataTest, MissesDownloadEveryPictureAFewAtATimeAndCacheThemAsJpeg) {
    std::vector<Json> packs;
    for (const char* id : {"1", "2", "3"}) {
        packs.push_back(PackJson(id));
        // Three packs with two pictures each want six downloads. Holding each reply for three
        // frames keeps the first ones in flight while the limit is checked.
        net->On(Cdn + "package_images/p" + id + ".png",
                Reply::Ok(Png(Platform::Colour::Hex(0x00FF00))).AfterFrames(3));
        net->On(Cdn + "thumbnails/p" + id + ".png",
                Reply::Ok(Png(Platform::Colour::Hex(0x0000FF))).AfterFrames(3));
    }
    Apply(packs, {}, {});
    loop().Step();
    // Equality checks both sides of the limit: as many downloads as allowed have started after one
    // frame, and the others wait for a slot.
    EXPECT_EQ(net->Requests().size(), static_cast<std::size_t>(QuizPackData::MaxDownloads));
    loop().RunFrames(20);
    EXPECT_EQ(net->Requests().size(), 6u);
    // The count is shared by all tiles, so a slot not given back here would leave fewer downloads
    // for the tiles built later.
    EXPECT_EQ(QuizPackData::downloadsInFlight(), 0);
    for (const char* id : {"1", "2", "3"}) {
        const auto picture = Platform::Files::ReadAll(Cache(std::string("p") + id + ".jpg"));
        const auto thumbnail =
            Platform::Files::ReadAll(Cache(std::string("slug") + id + ".thumbnail.jpg"));
        ASSERT_TRUE(picture && thumbnail) << id;
        EXPECT_TRUE(IsJpeg(*picture)) << id;
        EXPECT_TRUE(IsJpeg(*thumbnail)) << id;
    }
    for (const QuizPackData* tile : controller->allPackageListObj) {
        EXPECT_TRUE(tile->packPictureLoaded());
        EXPECT_EQ(tile->thumbnailImage.width(), 8);
    }
    // No temporary file is left beside the pictures.
    EXPECT_EQ(Platform::Files::List(dataDir() / "DownloadFile").size(), 6u);
}

TEST_F(QuizPackDataTest, PackPictureAndThumbnailNamedAlikeKeepTheirOwnCacheFiles) {
    // The reference server names the pack picture after the slug, as the thumbnail is cached.
    Json pack = PackJson("7");
    // With the slug slug7 the two cache names differ only by the ".thumbnail" part. If both used
    // slug7.jpg, one picture would overwrite the other.
    pack["package_image_name"] = "slug7.jpg";
    net->On(Cdn + "package_images/p7.png", Reply::Ok(Png(Platform::Colour::Hex(0x00FF00))));
    // The thumbnail is 4 wide against the pack picture's 8, and is held back two frames so that it
    // would be the later writer of a shared file. The widths read below then show which picture
    // each file holds.
    net->On(Cdn + "thumbnails/p7.png",
            Reply::Ok(Platform::Picture::Solid(4, 4, Platform::Colour::Hex(0x0000FF)).EncodePng())
                .AfterFrames(2));
    Apply({pack}, {}, {});
    loop().RunFrames(5);
    const auto picture = Platform::Picture::Load(Cache("slug7.jpg"));
    const auto thumbnail = Platform::Picture::Load(Cache("slug7.thumbnail.jpg"));
    ASSERT_TRUE(picture && thumbnail);
    EXPECT_EQ(picture->width(), 8) << "the pack picture's file is not the thumbnail's";
    EXPECT_EQ(thumbnail->width(), 4);

    const QuizPackData* tile = controller->allPackageListObj.at(0);
    EXPECT_EQ(tile->packageImage->picture.width(), 8);
    EXPECT_EQ(tile->thumbnailImage.width(), 4);
}

TEST_F(QuizPackDataTest, APathInTheImageNameKeepsOnlyItsLastSegment) {
    Json pack = PackJson("4");
    // Of "images/2024/p4.png" the cache keeps "p4.png", and of the slug "sets/slug4" it keeps
    // "slug4" before adding ".thumbnail.jpg". Both files therefore lie directly in the download
    // folder.
    pack["package_image_name"] = "images/2024/p4.png";
    pack["package_slug"] = "sets/slug4";
    net->On(Cdn + "package_images/p4.png", Reply::Ok(Png(Platform::Colour::Hex(0x00FF00))));
    net->On(Cdn + "thumbnails/p4.png", Reply::Ok(Png(Platform::Colour::Hex(0x0000FF))));
    Apply({pack}, {}, {});
    loop().RunFrames(3);
    const auto bytes = Platform::Files::ReadAll(Cache("p4.png"));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(IsJpeg(*bytes)) << "JPEG whatever the name says";
    EXPECT_TRUE(Platform::Files::Exists(Cache("slug4.thumbnail.jpg")));
    // A folder named after the first segment would mean the path had been followed instead of cut.
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "DownloadFile" / "images"));
}

TEST_F(QuizPackDataTest, AFailedOrUnreadablePictureLeavesTheTemplatesAndCachesNothing) {
    // Planted so that the file exists but cannot be decoded. The lookup finds it and sends no
    // request, and the tile simply goes without a thumbnail.
    ASSERT_TRUE(Platform::Files::WriteAtomic(Cache("slug6.thumbnail.jpg"), "not a picture"));
    // Three ways to fail: an error status, a successful reply whose body is no picture, and no
    // reply at all. All must end alike, with nothing shown and nothing written.
    net->On(Cdn + "package_images/p5.png", Reply::Status(404));
    net->On(Cdn + "thumbnails/p5.png", Reply::Ok("<html>not found</html>"));
    net->On(Cdn + "package_images/p6.png", Reply::Fail("Could not resolve host: cdn.test"));
    Apply({PackJson("5"), PackJson("6")}, {}, {});
    loop().RunFrames(10);
    for (const QuizPackData* tile : controller->allPackageListObj) {
        EXPECT_EQ(tile->packageImage->picture, defaultPicture);
        EXPECT_FALSE(tile->packPictureLoaded());
        EXPECT_FALSE(tile->thumbnailImage);
    }
    EXPECT_FALSE(Platform::Files::Exists(Cache("p5.jpg")));
    EXPECT_FALSE(Platform::Files::Exists(Cache("slug5.thumbnail.jpg")));
    EXPECT_FALSE(Platform::Files::Exists(Cache("p6.jpg")));
    EXPECT_EQ(Platform::Files::ReadAll(Cache("slug6.thumbnail.jpg")), "not a picture")
        << "left as it is";
    EXPECT_TRUE(net->RequestsTo(Cdn + "thumbnails/p6.png").empty()) << "the cache file counts";
}

TEST_F(QuizPackDataTest, ATapAnnouncesTheUnfinishedPackWithWhatHasLoaded) {
    std::vector<std::string> heard;
    QuizPacksController::packageDetailEvent.Add(
        [&](const std::shared_ptr<QuizCore::PackageData>& pack, const Platform::Picture& picture,
            int kind) {
            // Each tap is noted as id, picture width and kind. A width of 0 stands for an empty
            // picture, so "7 0 0" is pack 7 announced without one.
            heard.push_back(pack->package_id + " " + std::to_string(picture.width()) + " " +
                            std::to_string(kind));
        });
    Json noThumbnail = PackJson("8");
    noThumbnail.erase("package_thumbnail_image");
    net->On(Cdn + "package_images/p7.png", Reply::Ok(Png(Platform::Colour::Hex(0x00FF00))));
    // Still under way at the first tap, after 3 frames, and landed by the second, after 33.
    net->On(Cdn + "thumbnails/p7.png",
            Reply::Ok(Png(Platform::Colour::Hex(0x0000FF))).AfterFrames(30));
    // 12 wide, unlike the other pictures here, so the width in the event proves that pack 8's own
    // picture was sent.
    net->On(
        Cdn + "package_images/p8.png",
        Reply::Ok(Platform::Picture::Solid(12, 6, Platform::Colour::Hex(0x00FF00)).EncodePng()));
    Apply({PackJson("7"), noThumbnail}, {}, {PackJson("2", 4, 4)});
    // Set beforehand so that the tap's clearing of it can be seen.
    QuizCore::UserGameData::isQuizOfDayPlay = true;
    loop().RunFrames(3);
    controller->allPackageListObj[0]->SelectPackage();  // thumbnail still on its way
    EXPECT_FALSE(QuizCore::UserGameData::isQuizOfDayPlay);
    loop().RunFrames(30);
    controller->allPackageListObj[0]->SelectPackage();
    controller->allPackageListObj[1]->SelectPackage();    // no thumbnail: the pack picture
    controller->completePackListObj[0]->SelectPackage();  // finished: nothing
    // Pack 7 goes out empty while its thumbnail is awaited, not with its pack picture. Once the
    // thumbnail is in, it goes out with width 8. Pack 8 names no thumbnail, so its 12 wide pack
    // picture takes the place.
    EXPECT_EQ(heard, (Strings{"7 0 0", "7 8 0", "8 12 0"}));
    // Four taps but three sounds: the finished pack is silent as well as unannounced.
    EXPECT_EQ(player.played(), (Strings{"tap_open.wav", "tap_open.wav", "tap_open.wav"}));
}

TEST_F(QuizPackDataTest, TheTilesButtonTapsItInTheCopy) {
    Apply({PackJson("7")}, {}, {});
    int heard = 0;
    QuizPacksController::packageDetailEvent.Add([&](const std::shared_ptr<QuizCore::PackageData>&,
                                                    const Platform::Picture&, int) { ++heard; });
    loop().Step();
    // Clicks the button component instead of calling SelectPackage, so the wiring from the button
    // to its own tile is tested too.
    controller->allPackageListObj[0]->gameObject().GetComponent<Platform::Button>()->Click();
    EXPECT_EQ(heard, 1);
}

TEST_F(QuizPackDataTest, ReachingExactlyHalfLogsTheFiftyPercentEvent) {
    Apply({}, {PackJson("5", 4, 1)}, {});
    const auto pack = PackageListData::yourPackageList[0];
    QuizCore::UserGameData::currentPackage = pack;
    controller->StoreSelectedPackageData(pack);  // 2 of 4
    controller->StoreSelectedPackageData(pack);  // 3 of 4
    // The first answer makes 2 of 4, exactly 50, and logs the halfway event before the average.
    // The second makes 75 and logs the average alone, so passing beyond half does not repeat the
    // halfway event.
    EXPECT_EQ(Events(), (Strings{R"({"event":"slug5","parameters":{"50percentage_complete":1}})",
                                 R"({"event":"slug5","parameters":{"Average_Pack":50}})",
                                 R"({"event":"slug5","parameters":{"Average_Pack":75}})"}));
    EXPECT_EQ(controller->yourPackageListObj[0]->packPercantage->text, "75%");
}

}  // namespace

// A tile scrolled far from the screen holds no picture (so the list's memory does not grow with
// its packs): it shows the template's again, its loads stop (a download in flight too, freeing
// its slot), and it loads again once near.
TEST_F(QuizPackDataTest, AFarTileGivesItsPicturesBackAndLoadsThemAgainWhenNear) {
    const std::string jpeg =
        Platform::Picture::Solid(8, 8, Platform::Colour::Hex(0x00FF00)).EncodeJpeg();
    ASSERT_TRUE(Platform::Files::WriteAtomic(Cache("p1.jpg"), jpeg));
    ASSERT_TRUE(Platform::Files::WriteAtomic(Cache("slug1.thumbnail.jpg"), jpeg));
    // 30 frames are half a second, so this download is still under way when the tiles are checked
    // after 0.2 seconds.
    net->On(Cdn + "package_images/p2.png",
            Reply::Ok(Png(Platform::Colour::Hex(0x0000FF))).AfterFrames(30));
    Apply({PackJson("1"), PackJson("2")}, {}, {});
    QuizPackData& cached = *controller->allPackageListObj[0];
    QuizPackData& missed = *controller->allPackageListObj[1];
    loop().RunFor(0.2);
    ASSERT_TRUE(cached.packPictureLoaded());
    ASSERT_TRUE(cached.thumbnailImage);
    ASSERT_EQ(QuizPackData::downloadsInFlight(), 2) << "p2's picture and thumbnail";

    // The checks that follow run without a frame in between, so pictures and slots must be given
    // up within the call itself.
    cached.SetNearScreen(false);
    missed.SetNearScreen(false);
    EXPECT_FALSE(cached.packPictureLoaded());
    EXPECT_EQ(cached.packageImage->picture, defaultPicture);
    EXPECT_FALSE(cached.thumbnailImage);
    EXPECT_EQ(QuizPackData::downloadsInFlight(), 0);
    EXPECT_EQ(net->Active(), 0u) << "the downloads in flight are dropped";
    // Longer than the half second the reply needed, so a download that had survived would have
    // landed by now.
    loop().RunFor(1.0);
    EXPECT_EQ(missed.packageImage->picture, defaultPicture) << "nothing lands on a far tile";

    cached.SetNearScreen(true);
    missed.SetNearScreen(true);
    // The tenth of a second is waited out anew when a tile comes near, even for a cached picture.
    loop().RunFor(0.1);
    EXPECT_TRUE(cached.packPictureLoaded()) << "from the cache again";
    EXPECT_TRUE(cached.thumbnailImage);
    loop().RunFor(1.0);
    EXPECT_TRUE(missed.packPictureLoaded()) << "downloaded again";
}
