/*
 * Builds the download overlay and gives its view the two parts that move, the percent text and the
 * bar, together with the segues that show and hide it. GameApp hands the same overlay to both the
 * gameplay controller and the pack detail screen.
 */
#include "app/DownloadProgressScene.h"

#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "play/DownloadProgressView.h"
#include "ui/UISegue.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;
using QuizView::DownloadProgressView;

namespace {

constexpr Vec2 CardSize{1240, 760};
constexpr Vec2 BarSize{980, 72};

}  // namespace

DownloadProgressView& DownloadProgressScene::Build(Scene& scene, GameObject& storyboard) {
    Scene::BuildScope build(scene);
    const ViewBuilder::Parts parts =
        ViewBuilder::MakeView(scene, &storyboard, "DownloadProgressView", Depth);
    DownloadProgressView& view = parts.view->AddComponent<DownloadProgressView>();
    GameObject& area = *parts.safeArea;

    ViewBuilder::Backdrop(area, "Veil", UiPalette::Ink.WithAlpha(0.45f), true);
    GameObject& card = ViewBuilder::ShadowedCard(area, {0, 0}, CardSize).gameObject();
    ViewBuilder::Label(card, "Title", "Downloading your pack", {0, 250}, {1100, 130}, 76,
                       UiPalette::Ink, true);
    view.downloadingProgress =
        &ViewBuilder::Label(card, "Percent", "0%", {0, 60}, {800, 200}, 150, UiPalette::Ink, true);

    ViewBuilder::Panel(card, "BarTrack", {0, -130}, BarSize, UiPalette::Lavender.WithAlpha(0.22f),
                       BarSize.y / 2)
        .raycastTarget = false;
    // Same place and size as the track and added after it, so it covers the track as it fills. The
    // radius is half the height, 72 / 2 = 36, which rounds the ends.
    Image& bar =
        ViewBuilder::Panel(card, "Bar", {0, -130}, BarSize, UiPalette::Leaf, BarSize.y / 2);
    bar.raycastTarget = false;
    // Starts empty, to agree with the "0%" text above.
    bar.fillAmount = 0;
    view.downloadProgressBar = &bar;
    ViewBuilder::Label(card, "Hint", "Keep the game open while the pictures arrive.", {0, -270},
                       {1100, 110}, 52, UiPalette::InkSoft);

    // The overlay presents itself: this segue sits on its own view and also targets it, so the
    // screens that start a download need no segue of their own.
    view.segueDownloadPresent =
        &ViewBuilder::Segue(*parts.view, "SegueDownloadPresent", TransitionType::presentOnTop,
                            &view, DownloadProgressScene::FadeSeconds);
    view.segueDownloadDismiss =
        &ViewBuilder::Segue(*parts.view, "SegueDownloadDismiss", TransitionType::dismiss, nullptr,
                            DownloadProgressScene::FadeSeconds);
    return view;
}

}  // namespace App
