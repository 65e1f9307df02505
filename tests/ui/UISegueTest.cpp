/*
 * Drives UISegue through real frames of a scene and checks what the source and target views go
 * through: which hooks run, in which frame, and where content positions, alpha, input and camera
 * depth stand meanwhile. A typical test builds a segue with MakeSegue, starts it with
 * PerformAndStart, steps the loop and compares calls_, the fixture's record of hook calls, with
 * lines that carry frame numbers. The loop runs 60 frames a second, so the default 0.5 s
 * transition spans 30 frames. A test that performs several animated segues in a loop has to
 * restore or rebuild both views and empty calls_ between rounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiSceneTest.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "ui/UISegue.h"

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

// Both views get content of this size, and a push moves contents by exactly one such width or
// height: a pushLeft places the target at x = 1080 and takes the source to x = -1080.
constexpr float W = 1080;
constexpr float H = 1920;

// The easing curve expected of slides and fades, with p as the share of the time that has passed.
// Half the time already covers 1 - 2^-5 = 0.96875 of the way. The formula alone would stop at 1 -
// 2^-10, about 0.999, so p >= 1 is pinned to exactly 1.
double OutExpo(double p) {
    return p >= 1 ? 1 : 1 - std::pow(2.0, -10 * p);
}

// Labels failures inside the case loops, where the assertion alone would not tell which animation
// was running. The switch has no default, so the return after it covers values outside the
// enumerators.
const char* Name(AnimatedTransitionType t) {
    switch (t) {
        case AnimatedTransitionType::pushLeft:
            return "pushLeft";
        case AnimatedTransitionType::pushRight:
            return "pushRight";
        case AnimatedTransitionType::fade:
            return "fade";
        case AnimatedTransitionType::pushDown:
            return "pushDown";
        case AnimatedTransitionType::pushUp:
            return "pushUp";
    }
    return "?";
}

// Holds the pair of views the tests move between. An entry in calls_ reads as frame number, view
// name, hook and whether the view was shown or hidden at that moment, for example "12
// Src.ViewDisappeared hidden"; ViewWillAppear also names the view that is being left.
class UISegueTest : public Testing::UiSceneTest {
  protected:
    // A source view on screen with input, a target view hidden, both with W x H content.
    void SetUp() override {
        UiSceneTest::SetUp();
        // The third argument is the camera depth. The source starts at 3, above the target's 1, so
        // presenting the target on top needs a visible change of depth.
        source = &MakeView(nullptr, "Src", 3, {W, H});
        target = &MakeView(nullptr, "Tgt", 1, {W, H});
        target->SetVisible(false);
        target->SetInputActive(false);
        loop().Step();
    }

    // Puts the segue on a child object of `from`, or of the source when `from` is null, because a
    // segue takes the nearest view above it as its source view. Being a child also means that it
    // goes away together with that view's object.
    UISegue& MakeSegue(UIView* to, TransitionType type, bool animated = false,
                       AnimatedTransitionType animation = AnimatedTransitionType::pushLeft,
                       float seconds = 0.5f, UIView* from = nullptr) {
        // Holds back the segue's start-up check until its fields are set. A fresh segue is a swap
        // with no target, so a check made right inside AddComponent would log the
        // unassigned-target error even for a segue that is given its target just below.
        Scene::BuildScope build(scene());
        UISegue& segue =
            (from ? from : source)->gameObject().AddChild("Segue").AddComponent<UISegue>();
        segue.targetView = to;
        segue.transitionType = type;
        segue.animatedTransition = animated;
        segue.animatedTransitionType = animation;
        segue.transitionTime = seconds;
        return segue;
    }

    // Performs and steps into the frame in which the transition starts; returns that frame.
    std::int64_t PerformAndStart(UISegue& segue) {
        segue.Perform();
        // Entries left over from an earlier segue would fail this too, so a test that calls this
        // helper repeatedly must empty calls_ in between.
        EXPECT_TRUE(calls_.empty()) << "Perform never acts inside its caller";
        loop().Step();
        return loop().FrameCount();
    }

    Vec3 SourcePos() const { return source->viewContent()->localPosition; }
    Vec3 TargetPos() const { return target->viewContent()->localPosition; }

    Testing::RecordingView* source = nullptr;
    Testing::RecordingView* target = nullptr;
};

// The segue is built without an object or a scene, so only its field initialisers are seen. The
// casts pin the enumerators' numbers: inserting or reordering one would change what a stored
// integer means, and fails here.
TEST_F(UISegueTest, DefaultsMatchTheSceneFormat) {
    UISegue segue;
    EXPECT_FALSE(segue.animatedTransition);
    EXPECT_EQ(segue.animatedTransitionType, AnimatedTransitionType::pushLeft);
    EXPECT_EQ(segue.transitionTime, 0.5f);
    EXPECT_EQ(segue.transitionType, TransitionType::swap);
    EXPECT_EQ(segue.targetView, nullptr);
    EXPECT_EQ(static_cast<int>(AnimatedTransitionType::pushRight), 1);
    EXPECT_EQ(static_cast<int>(AnimatedTransitionType::fade), 2);
    EXPECT_EQ(static_cast<int>(AnimatedTransitionType::pushDown), 3);
    EXPECT_EQ(static_cast<int>(AnimatedTransitionType::pushUp), 4);
    EXPECT_EQ(static_cast<int>(TransitionType::presentOnTop), 1);
    EXPECT_EQ(static_cast<int>(TransitionType::dismiss), 2);
}

TEST_F(UISegueTest, OnlyASwapWithoutTargetLogsItsError) {
    struct Case {
        const char* name;
        TransitionType type;
        bool withTarget;
        bool error;
    };
    for (const Case c :
         {Case{"swap without target", TransitionType::swap, false, true},
          Case{"swap with target", TransitionType::swap, true, false},
          Case{"presentOnTop without target", TransitionType::presentOnTop, false, false},
          Case{"dismiss without target", TransitionType::dismiss, false, false}}) {
        // Segues of earlier rounds stay in the scene, so the log is emptied to count only what the
        // new one writes. The line is expected as soon as MakeSegue returns, with no frame
        // stepped.
        log_->Clear();
        UISegue& segue = MakeSegue(c.withTarget ? target : nullptr, c.type);
        (void)segue;
        if (c.error) {
            ASSERT_EQ(log_->Lines().size(), 1u) << c.name;
            EXPECT_EQ(log_->Lines()[0].level, LogLevel::Error) << c.name;
        } else {
            EXPECT_TRUE(log_->Lines().empty()) << c.name;
        }
    }
}

TEST_F(UISegueTest, UnassignedTargetLineNamesTheSegueObject) {
    {
        // The inner block ends the build scope before the log is read; the segue's check runs when
        // the scope closes, not when the component is added.
        Scene::BuildScope build(scene());
        source->gameObject().AddChild("SegueSettings").AddComponent<UISegue>();
    }
    ASSERT_EQ(log_->Lines().size(), 1u);
    EXPECT_EQ(log_->Lines()[0].text, "SegueSettings target view is unassigned");
    EXPECT_EQ(log_->Lines()[0].level, LogLevel::Error);
}

// Both "will" hooks run before either view changes, then the source is hidden and the target
// shown. All four entries carry the same frame number, and the alpha of 0 set beforehand shows
// that the swap itself makes the target opaque.
TEST_F(UISegueTest, NonAnimatedSwapRunsEveryStepWithinOneFrameUpdate) {
    target->SetAlpha(0);
    UISegue& segue = MakeSegue(target, TransitionType::swap);
    const std::int64_t f = PerformAndStart(segue);
    const std::string n = std::to_string(f);
    const std::vector<std::string> expected = {
        n + " Src.ViewWillDissappear shown",
        n + " Tgt.ViewWillAppear(Src) hidden",
        n + " Src.ViewDisappeared hidden",
        n + " Tgt.ViewAppeared shown",
    };
    EXPECT_EQ(calls_, expected);
    EXPECT_EQ(target->canvasGroup()->alpha, 1) << "the target is shown at alpha 1";
    EXPECT_FALSE(source->InputActive());
    EXPECT_TRUE(target->InputActive());
}

TEST_F(UISegueTest, PresentOnTopRaisesTheTargetOneDepthAboveItsSource) {
    Testing::RecordingView& third = MakeView(nullptr, "Third", 0, {W, H});
    third.SetVisible(false);
    UISegue& first = MakeSegue(target, TransitionType::presentOnTop);
    // The last argument hangs this segue under the target, which makes the target its source view.
    // The depths therefore chain, 3 for the source, 4 for the target and 5 for the third view,
    // whatever depths the latter two were built with.
    UISegue& second = MakeSegue(&third, TransitionType::presentOnTop, false,
                                AnimatedTransitionType::pushLeft, 0.5f, target);
    ASSERT_EQ(source->camera()->depth, 3);
    PerformAndStart(first);
    EXPECT_EQ(target->camera()->depth, 4);
    // Performed by hand because calls_ already holds the first segue's entries, which
    // PerformAndStart would reject.
    second.Perform();
    loop().Step();
    EXPECT_EQ(third.camera()->depth, 5);
    for (Testing::RecordingView* v : {source, target, &third}) {
        EXPECT_TRUE(v->IsVisible()) << v->gameObject().name() << ": views under stay shown";
        EXPECT_TRUE(v->InputActive()) << v->gameObject().name() << ": and keep their input";
    }
}

// A button of the source opens a fading target over it (the pack list's tile and the board).
// A second tap in the next frame, before the transition starts, or any tap on the source while
// the target fades in, opens nothing more; once the target is gone the source takes taps again.
TEST_F(UISegueTest, TheTapThatOpensAViewCannotOpenItAgain) {
    UISegue& open =
        MakeSegue(target, TransitionType::presentOnTop, true, AnimatedTransitionType::fade, 0.5f);
    UISegue& close = MakeSegue(nullptr, TransitionType::dismiss, false,
                               AnimatedTransitionType::fade, 0.5f, target);
    int opened = 0;
    {
        Scene::BuildScope build(scene());
        MakeButton(*source, "Play").GetComponent<Button>()->onClick.Add([&] {
            ++opened;
            open.Perform();
        });
        // The backdrop covers the whole target so that taps cannot fall through to the Play button
        // below. It is an image without a Button, so a tap that it absorbs is reported as null,
        // not as "Backdrop".
        GameObject& backdrop = target->safeArea()->AddChild("Backdrop");
        backdrop.size = {W, H};
        backdrop.AddComponent<Image>();
    }
    InputDispatcher& input = scene().Input();
    std::vector<std::string> taps;  // frame and what the tap reached
    const auto tap = [&] {
        GameObject* hit = input.Tap({0, 0});
        taps.push_back(std::to_string(loop().FrameCount()) + (hit ? " " + hit->name() : " -"));
    };
    // Taps arrive at the start of a frame, before its delayed calls: as a window's would.
    const int hook = loop().AddHook(LoopPhase::PlatformEvents, tap);
    // The hook runs inside the next step, whose frame number is one higher than the count now. The
    // three expected taps are therefore first, first + 1 and first + 2, and only the first one may
    // reach Play.
    const std::int64_t first = loop().FrameCount() + 1;
    loop().Step();  // the opening tap
    loop().Step();  // one frame later: the transition starts only after this tap
    loop().Step();  // the target fading in over the source
    loop().RemoveHook(hook);
    EXPECT_EQ(taps, (std::vector<std::string>{std::to_string(first) + " Play",
                                              std::to_string(first + 1) + " -",
                                              std::to_string(first + 2) + " -"}));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(target->IsVisible());

    // Longer than the 0.5 s transition, so the fade is over and the target has its input back
    // before the next tap.
    loop().RunFor(0.6);
    ASSERT_TRUE(target->InputActive());
    EXPECT_EQ(input.Tap({0, 0}), nullptr) << "the shown target's backdrop takes the tap";
    close.Perform();
    loop().Step();
    ASSERT_FALSE(target->IsVisible());
    GameObject* again = input.Tap({0, 0});
    EXPECT_TRUE(again && again->name() == "Play") << "the source is tappable once uncovered";
    // The click handler runs inside Tap, so the count is already 2 here although no frame has been
    // stepped since.
    EXPECT_EQ(opened, 2);
}

TEST_F(UISegueTest, PushLeftSwapSlidesBothContentsInHalfASecond) {
    source->viewContent()->localPosition.y = -30;
    UISegue& segue =
        MakeSegue(target, TransitionType::swap, true, AnimatedTransitionType::pushLeft);
    const std::int64_t start = PerformAndStart(segue);
    // Frame +0 is the starting frame itself, where the eased share is 0 and the target stands a
    // full width to the right. At +15 the share is 0.96875, so the source is at -1046.25 and the
    // target at 33.75. The 30th step leaves the loop in the completing frame, +30.
    for (int n = 0; n < 30; ++n) {
        const double e = OutExpo(n / 30.0);
        EXPECT_NEAR(SourcePos().x, -W * e, 0.05) << "source, frame +" << n;
        EXPECT_NEAR(TargetPos().x, W - W * e, 0.05) << "target, frame +" << n;
        EXPECT_TRUE(source->IsVisible()) << "frame +" << n;
        EXPECT_TRUE(target->IsVisible()) << "frame +" << n;
        EXPECT_FALSE(source->InputActive()) << "frame +" << n;
        EXPECT_FALSE(target->InputActive()) << "neither view takes taps, frame +" << n;
        loop().Step();
    }
    EXPECT_FALSE(source->IsVisible());
    EXPECT_EQ(SourcePos(), (Vec3{0, -30, 0})) << "x back at 0 once hidden, y kept";
    EXPECT_EQ(TargetPos().x, 0);
    EXPECT_TRUE(target->InputActive());
    // The "will" hooks belong to the starting frame and the other two to the frame in which the
    // slide ends, 30 frames later. Nothing may be recorded in between.
    const std::string s = std::to_string(start), e = std::to_string(start + 30);
    const std::vector<std::string> expected = {
        s + " Src.ViewWillDissappear shown",
        s + " Tgt.ViewWillAppear(Src) hidden",
        e + " Src.ViewDisappeared hidden",
        e + " Tgt.ViewAppeared shown",
    };
    EXPECT_EQ(calls_, expected);
}

// Completion puts only the source's x back to 0. After a vertical push the source therefore keeps
// its far y: with pushDown it starts at {-30, 0}, slides to {-30, 1920} and ends at {0, 1920},
// hidden.
TEST_F(UISegueTest, EachPushMovesAlongItsOwnAxisAndSide) {
    struct Case {
        AnimatedTransitionType type;
        Vec3 targetFrom;   // where the target is placed when the transition starts
        Vec3 sourceEnd;    // where the source's slide ends
        Vec3 sourceAfter;  // the source's content once the transition is complete
    };
    // The target's off-axis coordinate starts at 25 and the source's at -30: both must be kept.
    const Case cases[] = {
        {AnimatedTransitionType::pushLeft, {W, 25, 0}, {-W, -30, 0}, {0, -30, 0}},
        {AnimatedTransitionType::pushRight, {-W, 25, 0}, {W, -30, 0}, {0, -30, 0}},
        {AnimatedTransitionType::pushDown, {25, H, 0}, {-30, H, 0}, {0, H, 0}},
        {AnimatedTransitionType::pushUp, {25, -H, 0}, {-30, -H, 0}, {0, -H, 0}},
    };
    for (const Case& c : cases) {
        // Tells the axis from the table: vertical pushes list the target's kept x, 25, while
        // horizontal ones list plus or minus W there. A new case has to keep to that pattern.
        const bool horizontal = c.targetFrom.x != 25;
        const Vec3 sourceStart = horizontal ? Vec3{0, -30, 0} : Vec3{-30, 0, 0};
        source->viewContent()->localPosition = sourceStart;
        target->viewContent()->localPosition = horizontal ? Vec3{0, 25, 0} : Vec3{25, 0, 0};
        source->SetVisible(true);
        target->SetVisible(false);
        UISegue& segue = MakeSegue(target, TransitionType::swap, true, c.type);
        PerformAndStart(segue);
        EXPECT_EQ(TargetPos(), c.targetFrom) << Name(c.type);
        // Stops one frame before the end, the last moment at which the source is still out on its
        // slide; the step after the position checks completes the transition and resets its x.
        loop().RunFrames(29);
        const Vec3 s = SourcePos();
        const double e = OutExpo(29 / 30.0);
        EXPECT_NEAR(s.x, sourceStart.x + (c.sourceEnd.x - sourceStart.x) * e, 0.05) << Name(c.type);
        EXPECT_NEAR(s.y, sourceStart.y + (c.sourceEnd.y - sourceStart.y) * e, 0.05) << Name(c.type);
        loop().Step();
        EXPECT_EQ(SourcePos(), c.sourceAfter) << Name(c.type);
        EXPECT_EQ(TargetPos(), (horizontal ? Vec3{0, 25, 0} : Vec3{25, 0, 0})) << Name(c.type);
        EXPECT_FALSE(source->IsVisible()) << Name(c.type);
        EXPECT_TRUE(target->IsVisible() && target->InputActive()) << Name(c.type);
        Destroy(segue.gameObject());
        // PerformAndStart in the next round expects an empty record.
        calls_.clear();
    }
}

// Without a target, a push dismiss hides the source but runs no completion: neither
// ViewDisappeared nor the reset of the content's x happens. The last case shows that pushLeft
// behaves the same way when it has no target; the next test covers pushLeft with one.
TEST_F(UISegueTest, PushDismissesOtherThanLeftWithTargetNeverCallViewDisappeared) {
    struct Case {
        AnimatedTransitionType type;
        Vec3 sourceEnd;
    };
    for (const Case c : {Case{AnimatedTransitionType::pushRight, {W, 0, 0}},
                         Case{AnimatedTransitionType::pushDown, {0, H, 0}},
                         Case{AnimatedTransitionType::pushUp, {0, -H, 0}},
                         Case{AnimatedTransitionType::pushLeft, {-W, 0, 0}}}) {
        // The previous round left the content a full width or height away, so it has to be brought
        // back before the next slide is measured.
        source->viewContent()->localPosition = {};
        source->SetVisible(true);
        calls_.clear();
        UISegue& segue = MakeSegue(nullptr, TransitionType::dismiss, true, c.type);
        const std::int64_t start = PerformAndStart(segue);
        // Four times the transition's length, so a late ViewDisappeared would still be caught.
        loop().RunFor(2);
        const std::vector<std::string> expected = {std::to_string(start) +
                                                   " Src.ViewWillDissappear shown"};
        EXPECT_EQ(calls_, expected) << Name(c.type);
        EXPECT_FALSE(source->IsVisible()) << Name(c.type) << ": hidden at the slide's end";
        EXPECT_EQ(SourcePos(), c.sourceEnd) << Name(c.type) << ": the content stays out there";
        Destroy(segue.gameObject());
    }
}

// Here the target's own slide to x = 0 brings the completion, in frame +30. The target starts at
// 700, not at a full width, which shows that a dismiss slides it from wherever it stands.
TEST_F(UISegueTest, PushLeftDismissWithATargetSlidesItHomeAndCompletes) {
    target->SetVisible(true);
    target->viewContent()->localPosition = {700, 0, 0};
    UISegue& segue =
        MakeSegue(target, TransitionType::dismiss, true, AnimatedTransitionType::pushLeft);
    const std::int64_t start = PerformAndStart(segue);
    loop().RunFrames(30);
    const std::vector<std::string> expected = {
        std::to_string(start) + " Src.ViewWillDissappear shown",
        std::to_string(start + 30) + " Src.ViewDisappeared hidden",
    };
    EXPECT_EQ(calls_, expected) << "the target does not appear in a dismiss";
    EXPECT_EQ(TargetPos().x, 0);
    EXPECT_EQ(SourcePos().x, 0) << "TransitionCompleted put the source back";
}

// The two fades of a swap run one after the other, target in first and source out second, so it
// takes 48 frames at 0.8 s. A dismiss or a present fades one side only and is done after 24.
TEST_F(UISegueTest, FadeTakesHalfTheTransitionTimePerSide) {
    struct Case {
        const char* name;
        TransitionType type;
        int framesToComplete;  // at transitionTime 0.8: 24 frames for each side that fades
        std::vector<std::string> calls;  // offsets from the starting frame
    };
    const Case cases[] = {
        {"dismiss",
         TransitionType::dismiss,
         24,
         {"+0 Src.ViewWillDissappear shown", "+24 Src.ViewDisappeared hidden"}},
        {"presentOnTop",
         TransitionType::presentOnTop,
         24,
         {"+0 Tgt.ViewWillAppear(Src) hidden", "+24 Tgt.ViewAppeared shown"}},
        {"swap",
         TransitionType::swap,
         48,
         {"+0 Src.ViewWillDissappear shown", "+0 Tgt.ViewWillAppear(Src) hidden",
          "+48 Src.ViewDisappeared hidden", "+48 Tgt.ViewAppeared shown"}},
    };
    for (const Case& c : cases) {
        source->SetVisible(true);
        source->SetAlpha(1);
        target->SetVisible(false);
        target->SetAlpha(1);
        // A fade does not slide, but it still moves the target's content to x = 0 when it starts,
        // and leaves y at 40.
        target->viewContent()->localPosition = {500, 40, 0};
        calls_.clear();
        UISegue& segue = MakeSegue(c.type == TransitionType::dismiss ? nullptr : target, c.type,
                                   true, AnimatedTransitionType::fade, 0.8f);
        const std::int64_t start = PerformAndStart(segue);
        if (c.type != TransitionType::dismiss) {
            EXPECT_TRUE(target->IsVisible()) << c.name;
            EXPECT_EQ(target->canvasGroup()->alpha, 0) << c.name;
            EXPECT_EQ(TargetPos(), (Vec3{0, 40, 0})) << c.name;
            // Twelve of the target's 24 frames are half of its fade, where the curve gives
            // 0.96875.
            loop().RunFrames(12);
            EXPECT_NEAR(target->canvasGroup()->alpha, OutExpo(0.5), 1e-4) << c.name;
            loop().RunFrames(12);
            EXPECT_EQ(target->canvasGroup()->alpha, 1) << c.name;
        }
        // Steps only what is left: 24 frames for the dismiss, none for presentOnTop, whose 24 were
        // used above, and 24 more for the swap.
        loop().RunFrames(start + c.framesToComplete - loop().FrameCount());
        std::vector<std::string> got;
        for (const std::string& line : calls_) {
            const auto space = line.find(' ');
            // Turns the absolute frame number into an offset: with start 7, "31
            // Src.ViewDisappeared hidden" becomes "+24 Src.ViewDisappeared hidden".
            got.push_back("+" + std::to_string(std::stoll(line.substr(0, space)) - start) +
                          line.substr(space));
        }
        EXPECT_EQ(got, c.calls) << c.name;
        EXPECT_EQ(source->IsVisible(), c.type == TransitionType::presentOnTop) << c.name;
        loop().RunFor(1);
        EXPECT_EQ(calls_.size(), c.calls.size()) << c.name << ": nothing runs after completion";
        Destroy(segue.gameObject());
    }
}

// The source's half of 0.5 s is 15 frames. After 7 of them its alpha is 2^(-10 * 7 / 15), about
// 0.039. Completion does not set it back to 1, so whoever shows this view again has to restore its
// alpha.
TEST_F(UISegueTest, FadingSourceReachesZeroAndStaysTransparent) {
    UISegue& segue =
        MakeSegue(nullptr, TransitionType::dismiss, true, AnimatedTransitionType::fade, 0.5f);
    PerformAndStart(segue);
    EXPECT_EQ(source->canvasGroup()->alpha, 1);
    loop().RunFrames(7);
    EXPECT_NEAR(source->canvasGroup()->alpha, 1 - OutExpo(7 / 15.0), 1e-4);
    loop().RunFor(1);
    EXPECT_EQ(source->canvasGroup()->alpha, 0);
}

TEST_F(UISegueTest, DestroyingAViewOrTheSegueMidTransitionTouchesNothingThatIsGone) {
    // Destroying the source's object takes the segue along, as its child, so no completion
    // follows. Destroying only the view component leaves the segue alive, and the target still
    // appears at +30.
    enum class Gone { Segue, SegueObject, SourceObject, SourceView, TargetObject };
    struct Case {
        const char* name;
        AnimatedTransitionType animation;
        Gone gone;
        double after;                    // seconds into the 0.5 s transition
        std::vector<std::string> calls;  // from then on, as offsets from the starting frame
    };
    using A = AnimatedTransitionType;
    // The times choose the phase: 0.2 s is frame 12 of a 30-frame slide, 0.1 s is frame 6 of the
    // target's 15-frame fade-in, and 0.35 s is frame 21, inside the source's fade-out. A lost
    // target ends a slide without completion, but a fade still reports the source at +30.
    const Case cases[] = {
        // The completions belong to the segue: they end with it, wherever the slides got to.
        {"slide, segue destroyed", A::pushLeft, Gone::Segue, 0.2, {}},
        {"slide, segue's object destroyed", A::pushLeft, Gone::SegueObject, 0.2, {}},
        {"slide, source view's object destroyed", A::pushLeft, Gone::SourceObject, 0.2, {}},
        {"slide, source view destroyed",
         A::pushLeft,
         Gone::SourceView,
         0.2,
         {"+30 Tgt.ViewAppeared shown"}},
        {"slide, target view's object destroyed", A::pushLeft, Gone::TargetObject, 0.2, {}},
        {"fade, segue destroyed", A::fade, Gone::Segue, 0.1, {}},
        {"fade, source view's object destroyed", A::fade, Gone::SourceObject, 0.1, {}},
        {"fade, target destroyed while it fades in",
         A::fade,
         Gone::TargetObject,
         0.1,
         {"+30 Src.ViewDisappeared hidden"}},
        {"fade, target destroyed while the source fades out",
         A::fade,
         Gone::TargetObject,
         0.35,
         {"+30 Src.ViewDisappeared hidden"}},
        {"fade, source view destroyed while it fades out",
         A::fade,
         Gone::SourceView,
         0.35,
         {"+30 Tgt.ViewAppeared shown"}},
    };
    for (const Case& c : cases) {
        // The views are looked up by name because source and target may point to views the
        // previous case destroyed; an object that is already gone is skipped.
        for (GameObject* o : {scene().Find("Src"), scene().Find("Tgt")}) {
            if (o) Destroy(*o);
        }
        loop().Step();
        source = &MakeView(nullptr, "Src", 3, {W, H});
        target = &MakeView(nullptr, "Tgt", 1, {W, H});
        target->SetVisible(false);
        calls_.clear();
        UISegue& segue = MakeSegue(target, TransitionType::swap, true, c.animation, 0.5f);
        const std::int64_t start = PerformAndStart(segue);
        loop().RunFor(c.after);
        // Drops the hooks of the starting frame, so the expected lists hold only what runs after
        // the destruction.
        calls_.clear();
        switch (c.gone) {
            case Gone::Segue:
                Destroy(segue);
                break;
            case Gone::SegueObject:
                Destroy(segue.gameObject());
                break;
            case Gone::SourceObject:
                Destroy(source->gameObject());
                break;
            case Gone::SourceView:
                Destroy(*source);
                break;
            case Gone::TargetObject:
                Destroy(target->gameObject());
                break;
        }
        log_->Clear();
        loop().RunFor(1);
        std::vector<std::string> got;
        for (const std::string& line : calls_) {
            const auto space = line.find(' ');
            got.push_back("+" + std::to_string(std::stoll(line.substr(0, space)) - start) +
                          line.substr(space));
        }
        EXPECT_EQ(got, c.calls) << c.name;
        for (const auto& line : log_->Lines())
            EXPECT_NE(line.level, Platform::LogLevel::Error) << c.name << ": " << line.text;
    }
}

// Most of these decimals have no exact float: 0.3f is slightly above 0.3, about 18.0000007 frames
// at 60 a second. Taken literally, that could push the end into frame 19; the transition has to
// finish in frame 18.
TEST_F(UISegueTest, FloatTransitionTimesEndInTheirFrame) {
    struct Case {
        AnimatedTransitionType animation;
        float seconds;
        int frames;  // from the starting frame to the one with TransitionCompleted
    } cases[] = {
        {AnimatedTransitionType::pushLeft, 0.3f, 18}, {AnimatedTransitionType::pushLeft, 1.1f, 66},
        {AnimatedTransitionType::pushUp, 0.7f, 42},   {AnimatedTransitionType::fade, 0.3f, 18},
        {AnimatedTransitionType::fade, 2.2f, 132},
    };
    for (const Case& c : cases) {
        source->SetVisible(true);
        source->SetAlpha(1);
        target->SetVisible(false);
        calls_.clear();
        UISegue& segue = MakeSegue(target, TransitionType::swap, true, c.animation, c.seconds);
        const std::int64_t start = PerformAndStart(segue);
        loop().RunFor(c.seconds + 1);
        ASSERT_EQ(calls_.size(), 4u) << Name(c.animation) << " " << c.seconds;
        EXPECT_EQ(calls_[3], std::to_string(start + c.frames) + " Tgt.ViewAppeared shown")
            << Name(c.animation) << " " << c.seconds;
        Destroy(segue.gameObject());
    }
}

// The missing target drops its two hooks from the sequence, while the source's pair still runs,
// both within the starting frame.
TEST_F(UISegueTest, SwapWithoutTargetOnlyTakesTheSourceAway) {
    UISegue& segue = MakeSegue(nullptr, TransitionType::swap);
    const std::int64_t start = PerformAndStart(segue);
    const std::string n = std::to_string(start);
    const std::vector<std::string> expected = {n + " Src.ViewWillDissappear shown",
                                               n + " Src.ViewDisappeared hidden"};
    EXPECT_EQ(calls_, expected);
}

// The segue sits on an object inside the safe area, not directly under the view, so the search has
// to climb several levels. The table fixes which sides take part: a swap both, presentOnTop only
// the target, a dismiss only the source.
TEST_F(UISegueTest, SourceIsTheNearestViewAbove) {
    GameObject& deep = source->safeArea()->AddChild("Deep");
    UISegue& segue = deep.AddComponent<UISegue>();
    EXPECT_EQ(segue.sourceView(), source);
    const struct {
        TransitionType type;
        bool dismiss, appear;
    } cases[] = {{TransitionType::swap, true, true},
                 {TransitionType::presentOnTop, false, true},
                 {TransitionType::dismiss, true, false}};
    for (const auto& c : cases) {
        segue.transitionType = c.type;
        EXPECT_EQ(segue.sourceViewDismiss(), c.dismiss) << static_cast<int>(c.type);
        EXPECT_EQ(segue.targetViewAppear(), c.appear) << static_cast<int>(c.type);
    }
}

}  // namespace
