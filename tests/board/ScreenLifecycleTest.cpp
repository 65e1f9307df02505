// The game screen bringing questions on: the slide of the old picture and board, the board's
// fade-in, the picture, the times at which taps come back; leaving the screen; its header and its
// dark overlay.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BoardTestScene.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpRequest.h"
#include "platform/testing/HttpScriptedTransport.h"
#include "ui/ActionEvents.h"
#include "ui/UISegue.h"
#include "ui/UIView.h"

namespace Testing {
namespace {

using QuizController::GameplayController;
using QuizCore::UserGameData;
using QuizView::GameSceneView;

// Drives the game screen one frame at a time and checks its state on the last frame before an
// expected time and again on that time's own frame, so an event that comes early or late fails. A
// question set while the screen is being entered is built at once; one set later goes through the
// slide. EnterFirst plays the entry through and leaves a first question taking taps, which is
// where the tests of the slide, the skip and leaving begin. The screen also reads static flags and
// the current pack, so these are set before SetCharater is called.
class ScreenLifecycleTest : public BoardTest {
  protected:
    float X(Platform::GameObject& object) { return object.localPosition.x; }
    Platform::GameObject& PictureObject() { return view_->answerImage->gameObject(); }
    Platform::GameObject& BoardObject() { return view_->containerCanvasGroup->gameObject(); }
    float BoardAlpha() { return view_->containerCanvasGroup->alpha; }
    bool InputOn() { return scene_->Input().enabled(); }
    // Pictures on disk are JPEGs of one colour: they are told apart by their red channel.
    bool Shows(const Platform::Picture& picture) {
        // Equality comes first: it settles pictures handed over in memory and counts two empty
        // pictures as the same. Past the next check both have pixels to read.
        const Platform::Picture& shown = view_->answerImage->picture;
        if (shown == picture) return true;
        if (shown.empty() || picture.empty()) return false;
        // JPEG is lossy, so the red channel may drift by less than 16. Red FF0000 against blue
        // 0000FF differs by about 255, but blue and green would both read 0 and count as the same,
        // so pictures compared within one test must differ in red.
        return std::abs(shown.PixelAt(4, 4)[0] - picture.PixelAt(4, 4)[0]) < 16;
    }

    // Enters a two-question pack and runs until its first question takes taps.
    void EnterFirst() {
        // Answers of different lengths let Rows() tell the boards apart even when empty: two dots
        // for OX, three for COW.
        first_ = MakeQuestion("OX");
        second_ = MakeQuestion("COW");
        firstPicture_ = WritePicture(*first_, Platform::Colour::Hex(0xFF0000));
        secondPicture_ = WritePicture(*second_, Platform::Colour::Hex(0x0000FF));
        MakePack({first_, second_});
        view_->SetCharater(first_);
        // One second is past the 0.8 s at which an entered screen takes taps. The ASSERT below
        // ends only this helper when it fails, not the test that called it.
        loop().RunFor(1.0);
        ASSERT_TRUE(InputOn());
    }

    // Empty until EnterFirst runs; the pictures are kept to compare with what the screen shows.
    std::shared_ptr<QuizCore::QuestionData> first_, second_;
    Platform::Picture firstPicture_, secondPicture_;
};

TEST_F(ScreenLifecycleTest,
       EnteringShowsTheBoardAtOnceThePictureAtThreeQuartersAndTapsAtPointEight) {
    auto q = MakeQuestion("OX");
    const Platform::Picture picture = WritePicture(*q, Platform::Colour::Hex(0x00FF00));
    MakePack({q}, 0, 3);
    // SetCharater takes the entering path, without a slide, only while this flag is up, and it
    // lowers the flag itself, so the next question slides.
    ASSERT_TRUE(GameSceneView::isTransition) << "the screen is being entered";
    view_->SetCharater(q);
    EXPECT_EQ(Rows(), "..----------|------------") << "built at once";
    EXPECT_FALSE(GameSceneView::isTransition);
    EXPECT_EQ(view_->packAttemptsquestion->text, "1/3");
    EXPECT_FALSE(InputOn());
    EXPECT_EQ(BoardAlpha(), 0.0f);
    // The fade runs from 0.2 s to 0.6 s, so at 0.4 s it is (0.4 - 0.2) / 0.4 = 0.5 done.
    loop().RunFrames(Frames(0.4));
    EXPECT_FLOAT_EQ(BoardAlpha(), 0.5f) << "half way at 0.4 s";

    // Differences are taken between frame counts from the start, so rounding does not add up over
    // the steps. At 60 frames a second this is 45 - 24 - 1 = 20 frames, ending on frame 44, one
    // short of 0.75 s.
    loop().RunFrames(Frames(0.75) - Frames(0.4) - 1);
    EXPECT_FALSE(Shows(picture)) << "a frame before 0.75 s";
    EXPECT_EQ(X(PictureObject()), 0.0f) << "nothing slides";
    loop().Step();
    EXPECT_TRUE(Shows(picture)) << "at 0.75 s";
    loop().RunFrames(Frames(0.8) - Frames(0.75) - 1);
    EXPECT_FALSE(InputOn()) << "a frame before 0.8 s";
    EXPECT_TRUE(view_->revealParts[0]->localScale.x == 1.0f);
    loop().Step();
    EXPECT_TRUE(InputOn()) << "at 0.8 s";
    EXPECT_TRUE(view_->hintCoinButton->interactable);
    EXPECT_FLOAT_EQ(BoardAlpha(), 1.0f) << "faded in from 0.2 s to 0.6 s";
}

TEST_F(ScreenLifecycleTest, TheNextPictureSlidesInFadesInFromPointEightAndTakesTapsAtOnePointOne) {
    EnterFirst();
    const float width = view_->viewTransform->RectSize().x;
    view_->SetCharater(second_);
    EXPECT_FALSE(InputOn());
    // The header shows the questions attempted plus one. The first was never answered, so the
    // second still reads 0 + 1 = 1 of 2.
    EXPECT_EQ(view_->packAttemptsquestion->text, "1/2") << "the pack's progress is not yet counted";

    loop().RunFrames(Frames(0.25));
    // Only the bounds are checked in mid-slide, which leaves the easing curve free to change.
    EXPECT_GT(X(PictureObject()), 0.0f);
    EXPECT_LT(X(PictureObject()), width);
    loop().RunFrames(Frames(0.5) - Frames(0.25));
    EXPECT_EQ(X(PictureObject()), width) << "the old picture has left to the right at 0.5 s";
    EXPECT_EQ(X(BoardObject()), width);
    EXPECT_EQ(X(*view_->dummyImage), 0.0f) << "the placeholder frame came in from the left";
    EXPECT_EQ(view_->currentWordIndex, 0);
    loop().RunFrames(Frames(0.6) - Frames(0.5) - 1);
    EXPECT_EQ(Rows(), "..----------|------------") << "the old board until 0.6 s";
    loop().Step();
    EXPECT_EQ(Rows(), "...---------|------------") << "built at 0.6 s";
    // The board jumps back to its place while its alpha is 0, so the jump is not seen.
    EXPECT_EQ(X(BoardObject()), 0.0f);
    EXPECT_EQ(BoardAlpha(), 0.0f);

    loop().RunFrames(Frames(0.75) - Frames(0.6) - 1);
    EXPECT_TRUE(Shows(firstPicture_));
    loop().Step();
    // The picture is swapped while it is a full width off to the right, so the change itself is
    // out of sight.
    EXPECT_TRUE(Shows(secondPicture_)) << "at 0.75 s, still off to the right";
    EXPECT_EQ(X(PictureObject()), width);

    loop().RunFrames(Frames(0.8) - Frames(0.75));
    EXPECT_EQ(BoardAlpha(), 0.0f) << "the fade-in starts at 0.8 s";
    loop().RunFrames(Frames(1.0) - Frames(0.8));
    EXPECT_FLOAT_EQ(BoardAlpha(), 0.5f);
    loop().RunFrames(Frames(1.1) - Frames(1.0) - 1);
    EXPECT_FALSE(InputOn()) << "a frame before 1.1 s";
    loop().Step();
    // Taps return 0.1 s before the fade-in ends at 1.2 s, so input must not be tied to full alpha.
    EXPECT_TRUE(InputOn()) << "at 1.1 s";
    EXPECT_EQ(X(PictureObject()), 0.0f) << "the new picture in place";
    EXPECT_EQ(X(*view_->dummyImage), -width) << "the placeholder back out to the left";
    loop().RunFrames(Frames(1.2) - Frames(1.1));
    EXPECT_FLOAT_EQ(BoardAlpha(), 1.0f) << "faded in at 1.2 s";
}

TEST_F(ScreenLifecycleTest, AfterASkipThePictureFrameShowsTheSkipCardAndTheRevealTilesVanish) {
    EnterFirst();
    // Set by hand in place of a real skip. SetCharater reads it at once, and it must be down again
    // afterwards or the next question would show the skip card too.
    GameplayController::isSkipAnswer = true;
    view_->SetCharater(second_);
    EXPECT_TRUE(Shows(view_->dummyFrontBG));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(view_->revealParts[i]->localScale.x, 0.0f) << i;
    loop().RunFor(1.1);
    EXPECT_TRUE(Shows(secondPicture_));
    EXPECT_FALSE(GameplayController::isSkipAnswer);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(view_->revealParts[i]->localScale.x, 1.0f) << i;
}

TEST_F(ScreenLifecycleTest, LeavingWithinTheBuildDelayCancelsTheBoardAndTheRevealSetUp) {
    EnterFirst();
    // A reveal tile is tapped first, so the scale and colour checks below also cover a tile that
    // has been used.
    Tap(*view_->revealParts[1]);
    view_->SetCharater(second_);
    // 0.4 s falls before the build at 0.6 s, so the delayed calls that build the board have yet to
    // run when the player leaves.
    loop().RunFor(0.4);
    view_->Back();
    EXPECT_TRUE(GameSceneView::isTransition);
    EXPECT_FALSE(InputOn());
    EXPECT_FALSE(Platform::IsInvoking(view_, "ManageCharacterSet"));
    EXPECT_FALSE(Platform::IsInvoking(view_, "SetRevealParts"));
    EXPECT_TRUE(view_->answerImage->picture.empty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view_->revealParts[i]->localScale.x, 1.0f) << i;
        EXPECT_EQ(view_->revealParts[i]->GetComponent<Platform::Image>()->colour,
                  Platform::Colour::White())
            << i;
    }
    // The fixture has no segue to the pack list, so Back logs this and the rest of leaving can be
    // watched on the same screen.
    EXPECT_TRUE(log_->Contains("Back: the game screen has no way back to the pack list"));
    loop().RunFrames(Frames(1.0) - 1);
    // This frame is almost 1.4 s after SetCharater, past the 1.1 s at which the new question would
    // have taken taps, so that earlier return of input was cancelled as well.
    EXPECT_FALSE(InputOn()) << "a frame before 1 s";
    EXPECT_EQ(Rows(), "..----------|------------") << "the old board emptied, the new never built";
    loop().Step();
    EXPECT_TRUE(InputOn()) << "back on 1 s after leaving";
    // Runs well past every delay of the cancelled question; a late build would show COW's three
    // slots.
    loop().RunFor(2.0);
    EXPECT_EQ(Rows(), "..----------|------------");
}

TEST_F(ScreenLifecycleTest, BackLeavesThroughItsSegueToThePackList) {
    using namespace Platform;
    GameObject& listObject = scene_->CreateObject("PackList");
    listObject.AddComponent<Camera>().depth = 0;
    GameObject& canvas = listObject.AddChild("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<ResolutionScaler>();
    canvas.AddComponent<Raycaster>();
    canvas.AddComponent<CanvasGroup>();
    canvas.AddChild("ViewContent").AddChild("SafeArea");
    auto& packList = listObject.AddComponent<UIToolkit::UI::UIView>();
    // Hidden at first, so that its being visible later can only come from the segue.
    packList.SetVisible(false);
    auto& segue =
        view_->gameObject().AddChild("SegueQuizPackView").AddComponent<UIToolkit::UI::UISegue>();
    segue.targetView = &packList;
    view_->segueQuizPackView = &segue;
    EnterFirst();
    // Drops the sounds of entering, so the list below holds those of Back alone, in order.
    sound_.ClearPlayed();
    view_->Back();
    EXPECT_EQ(Played(), (std::vector<std::string>{"tapClose.wav", "sideClose.wav"}));
    loop().RunFor(0.1);
    EXPECT_TRUE(packList.IsVisible());
    EXPECT_FALSE(view_->IsVisible());
    EXPECT_FALSE(log_->Contains("no way back"));
}

TEST_F(ScreenLifecycleTest, TheHeaderShowsTheTappedPackThenTheQuestionOnTheBoard) {
    auto q = MakeQuestion("OX");
    auto pack = MakePack({q}, 0, 10);
    pack->total_attemping = 4;
    pack->package_name = "Garden";
    const Platform::Picture thumbnail = Platform::Picture::Solid(4, 4, Platform::Colour::White());
    // The tile's tap, as the catalogue announces it.
    QuizController::QuizPacksController::packageDetailEvent.Invoke(pack, thumbnail, 1);
    EXPECT_EQ(view_->packTitle->text, "Garden");
    // Before a question is on the board the header gives the attempted count as it is, 4; with one
    // on the board it counts that one too, 4 + 1 = 5.
    EXPECT_EQ(view_->packAttemptsquestion->text, "4/10");
    EXPECT_EQ(view_->packImage->picture, thumbnail);
    view_->SetCharater(q);
    EXPECT_EQ(view_->packAttemptsquestion->text, "5/10");
}

TEST_F(ScreenLifecycleTest, TheOverlayDarkensAndLightensWithTheSharedFades) {
    auto& overlay = *view_->blackImgObj->GetComponent<Platform::Image>();
    // Fading in here means darkening: the overlay's alpha rises to 0.7, not 1, and fading out
    // brings it back to 0.
    ActionEvents::FadeInEvent(0.5f);
    loop().RunFrames(Frames(0.5));
    EXPECT_FLOAT_EQ(overlay.colour.a, 0.7f);
    ActionEvents::FadeOutEvent(0.5f);
    loop().RunFrames(Frames(0.25));
    // Cubic in-out passes 0.5 at half time, so 0.7 * 0.5 = 0.35.
    EXPECT_FLOAT_EQ(overlay.colour.a, 0.35f) << "cubic in-out: half way at half time";
    loop().RunFrames(Frames(0.25));
    EXPECT_FLOAT_EQ(overlay.colour.a, 0.0f);
}

TEST_F(ScreenLifecycleTest, TheQuizOfTheDayDownloadsItsPictureAndKeepsTheFrameOnAFailure) {
    using Reply = Platform::HttpScriptedTransport::Reply;
    auto net = std::make_shared<Platform::HttpScriptedTransport>();
    Platform::HttpClient::SetTransport(net);
    // No pack is made: the quiz of the day stands alone, so the header reads 1/1.
    UserGameData::isQuizOfDayPlay = true;
    const Platform::Picture red = Platform::Picture::Solid(8, 8, Platform::Colour::Hex(0xFF0000));
    auto q = MakeQuestion("OWL");
    q->question_image = "http://server.test/qotd/owl.jpg";
    net->On(q->question_image, Reply::Ok(red.EncodeJpeg()));
    view_->SetCharater(q);
    EXPECT_EQ(view_->packAttemptsquestion->text, "1/1");
    // The downloaded picture is up by 0.2 s, without the 0.75 s wait of a pack's picture.
    loop().RunFor(0.2);
    ASSERT_EQ(net->RequestsTo(q->question_image).size(), 1u);
    EXPECT_TRUE(Shows(red));

    auto missing = MakeQuestion("OX");
    missing->question_image = "http://server.test/qotd/gone.jpg";
    net->On(missing->question_image, Reply::Status(404));
    view_->SetCharater(missing);
    loop().RunFor(1.5);
    // A failed download leaves the frame alone, unlike a pack picture missing from disk, which
    // empties it.
    EXPECT_TRUE(Shows(red)) << "the picture stays as it was";
    EXPECT_TRUE(log_->Contains(Platform::HttpRequest::StatusError(404))) << "the error is logged";
}

TEST_F(ScreenLifecycleTest, AppearingLogsTheScreenAndTestsTheVideoButton) {
    view_->ViewWillAppear(nullptr);
    EXPECT_EQ(
        AnalyticsLines(),
        std::vector<std::string>{R"({"event":"Screen_Name","parameters":{"GameScene_View":1.0}})"});
    EXPECT_FALSE(view_->adsButton->interactable);
    EXPECT_TRUE(Platform::IsInvoking(view_, "CheckRewardAdsLoadOrNot"));
}

}  // namespace
TEST_F(ScreenLifecycleTest, AQuestionWhosePictureIsGoneNeverShowsThePictureBefore) {
    struct Case {
        const char* name;
        const char* bytes;  // what the second question's file holds; none: no file
    };
    const Case cases[] = {{"no file", nullptr}, {"not a picture", "<html>oops</html>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh scene and loop, since the fixture is otherwise set up only once
        // for the whole test.
        TearDown();
        SetUp();
        EnterFirst();
        ASSERT_TRUE(Shows(firstPicture_));
        const std::string image = second_->question_image;
        // The file is named by what follows the last slash: "pictures/q.jpg" gives "q.jpg".
        // Without a slash, npos + 1 wraps to 0 and the whole name is used.
        const auto file = dataDir() / "testpack" / image.substr(image.find_last_of('/') + 1);
        std::filesystem::remove(file);
        if (c.bytes) {
            ASSERT_TRUE(Platform::Files::WriteAtomic(file, c.bytes));
        }
        view_->SetCharater(second_);
        // Past both the picture change at 0.75 s and the end of the slide at 1.1 s, so the frame
        // is back in view when it is checked.
        loop().RunFor(1.2);
        EXPECT_FALSE(Shows(firstPicture_));
        EXPECT_TRUE(view_->answerImage->picture.empty());
    }
}

// The fixture's screen has no skip button, no segues and no coin store: the screen names exactly
// those, once, as it starts, and still runs without them.
TEST_F(ScreenLifecycleTest, StartingNamesTheSceneValuesTheSceneLeftUnsetOnce) {
    // Reads the whole log anew on each call, so a second report after start would show up as a
    // second line.
    const auto reports = [this] {
        std::vector<std::string> lines;
        for (const auto& logged : log_->Lines()) {
            if (logged.text.find("scene values not set") == std::string::npos) continue;
            EXPECT_EQ(logged.level, Platform::LogLevel::Error);
            lines.push_back(logged.text);
        }
        return lines;
    };
    // The two literals join into one string, so the list holds a single line, and its names must
    // match in order.
    const std::vector<std::string> once{
        "GameSceneView: scene values not set: skipButtonObj, segueQuizPackView, "
        "segueBuyCoinsView, segueInAppView"};
    EXPECT_EQ(reports(), once);
    EnterFirst();
    EXPECT_EQ(reports(), once) << "logged at start only";
}

}  // namespace Testing
