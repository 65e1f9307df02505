/*
 * Builds the storyboard with its splash view and prepares the way to the view that follows. The
 * splash comes first and is set as the storyboard's initial view; then the caller's buildViews
 * adds the other views to the same object and returns the one to show next. A fading segue is
 * aimed at that view, and a trigger holding the delay is added when there is one. Without a next
 * view the splash is still built, but gets no trigger.
 */
#include "app/StoryboardScene.h"

#include <array>
#include <string>

#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/UiSplashTrigger.h"
#include "app/ViewBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "ui/LoadingView.h"
#include "ui/SpinAnimator.h"
#include "ui/UISegue.h"
#include "ui/UISpinner.h"
#include "ui/UIStoryboard.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

// The title spelled in letter tiles, the way the board shows answers, each tile tilted a little.
void BuildLogo(GameObject& parent) {
    const std::string title = "MARLOWEN";
    // Five colours for eight letters: the index wraps round, so the sixth letter, W, is coral
    // again like the M.
    const std::array<Colour, 5> letterColours = {UiPalette::CoralDeep, UiPalette::AmberDeep,
                                                 UiPalette::LeafDeep, UiPalette::SkyDeep,
                                                 UiPalette::LavenderDeep};
    const float tile = 160, gap = 16;
    // Centre of the first tile, chosen so that the row is centred on the parent. Eight tiles of
    // 160 and seven gaps of 16 make 1392, so left is -696 + 80 = -616 and the last tile is at -616
    // + 7 * 176 = 616. That just fits the logo's width of 1400.
    const float left = -(title.size() * tile + (title.size() - 1) * gap) / 2 + tile / 2;
    const Picture tileArt = UiArt::Art("tile");
    for (std::size_t i = 0; i < title.size(); ++i) {
        const float x = left + i * (tile + gap);
        const float y = (i % 2 == 0) ? 10 : -10;
        const float tilt = (i % 2 == 0) ? 3.0f : -3.0f;
        // Added before the face so that it lies beneath it, 12 lower and with the same tilt, or
        // its edges would not follow the tile's.
        Image& shadow = ViewBuilder::Panel(parent, "Shadow" + std::to_string(i), {x, y - 12},
                                           {tile, tile}, UiPalette::Shadow, 34);
        shadow.picture = tileArt;
        shadow.raycastTarget = false;
        shadow.gameObject().localRotation = tilt;
        Image& face = ViewBuilder::Panel(parent, "Tile" + std::to_string(i), {x, y}, {tile, tile},
                                         UiPalette::Card, 34);
        face.picture = tileArt;
        face.raycastTarget = false;
        face.gameObject().localRotation = tilt;
        // A child of the face, so it tilts with it. One byte is taken per letter, so the title has
        // to stay plain ASCII; a letter of several bytes in UTF-8 would be cut apart.
        ViewBuilder::Label(face.gameObject(), "Letter", std::string(1, title[i]), {0, 0},
                           {tile, tile}, 112, letterColours[i % letterColours.size()], true);
    }
}

}  // namespace

StoryboardScene::Parts StoryboardScene::Build(Scene& scene,
                                              const std::function<UIView*(GameObject&)>& buildViews,
                                              float splashSeconds) {
    // Held until Build returns, so buildViews runs within it, as the scene builders that ask for a
    // BuildScope need.
    Scene::BuildScope build(scene);
    Parts parts;
    parts.object = &scene.CreateObject("Storyboard");
    parts.storyboard = &parts.object->AddComponent<UIStoryboard>();

    const ViewBuilder::Parts splash =
        ViewBuilder::MakeView(scene, parts.object, "LoadingView", SplashDepth);
    parts.loadingView = &splash.view->AddComponent<LoadingView>();
    parts.storyboard->initialView = parts.loadingView;

    GameObject& area = *splash.safeArea;
    Image& backdrop = ViewBuilder::Backdrop(area, "Background", UiPalette::Sky, false);
    backdrop.picture = UiArt::Art("background");
    if (backdrop.picture) backdrop.colour = Colour::White();

    GameObject& logo = area.AddChild("Logo");
    logo.localPosition = {0, 330, 0};
    logo.size = {1400, 200};
    BuildLogo(logo);
    ViewBuilder::Label(area, "Tagline", "Guess the word behind the picture", {0, 110}, {1300, 90},
                       60, UiPalette::InkSoft);

    Image& ring = ViewBuilder::Panel(area, "Spinner", {0, -420}, {180, 180}, UiPalette::Lavender);
    // The ring is asked for at 180, the same as the panel's size; change the two together.
    ring.picture = UiArt::SpinnerRing(180);
    ring.raycastTarget = false;
    ring.gameObject().AddComponent<SpinAnimator>();
    ring.gameObject().AddComponent<UISpinner>().Show();
    ViewBuilder::Label(area, "Status", "Loading\u2026", {0, -590}, {800, 80}, 52,
                       UiPalette::InkSoft);

    // Called after the splash is made and before the segue, which needs the result as its target.
    // An empty function counts as having no next view.
    UIView* next = buildViews ? buildViews(*parts.object) : nullptr;

    GameObject& segueObject = splash.view->AddChild("SegueQuizPacks");
    parts.segueQuizPacks = &segueObject.AddComponent<UISegue>();
    parts.segueQuizPacks->targetView = next;
    parts.segueQuizPacks->transitionType = TransitionType::swap;
    parts.segueQuizPacks->animatedTransition = true;
    parts.segueQuizPacks->animatedTransitionType = AnimatedTransitionType::fade;
    parts.segueQuizPacks->transitionTime = 0.6f;
    parts.loadingView->segueQuizPacks = parts.segueQuizPacks;

    // Without a target there is nothing to move on to, so no trigger is added and the segue made
    // above stays without a view.
    if (next) {
        UiSplashTrigger& trigger = splash.view->AddComponent<UiSplashTrigger>();
        trigger.view = parts.loadingView;
        trigger.delay = splashSeconds;
    }
    return parts;
}

}  // namespace App
