/*
 * Lays out the connection notice and hands its parts to the InternetPopUp that runs it. The card
 * is a view of its own outside the storyboard, while the component sits on a separate object and
 * holds pointers to the card's view, texts and button.
 */
#include "app/ConnectionNoticeScene.h"

#include <string>

#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "net/InternetPopUp.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"

namespace App {

using namespace Platform;

namespace {
constexpr Vec2 CardSize{1240, 860};
}

InternetPopUp& ConnectionNoticeScene::Build(Scene& scene) {
    Scene::BuildScope build(scene);
    const ViewBuilder::Parts parts =
        ViewBuilder::MakeView(scene, nullptr, "ConnectionNotice", Depth);
    // MakeView has to put a Camera on the view, as the result is used unchecked.
    parts.view->GetComponent<Camera>()->layer = Layer;
    GameObject& area = *parts.safeArea;
    ViewBuilder::Backdrop(area, "Veil", UiPalette::Ink.WithAlpha(0.45f), true);
    GameObject& card = ViewBuilder::ShadowedCard(area, {0, 0}, CardSize).gameObject();
    // The texts are the notice's own, set each time it shows (offline, or a server that does not
    // answer).
    Text& title = ViewBuilder::Label(card, "Title", std::string(InternetPopUp::OfflineTitle),
                                     {0, 270}, {1100, 140}, 88, UiPalette::Ink, true);
    Text& message = ViewBuilder::Label(card, "Message", std::string(InternetPopUp::OfflineMessage),
                                       {0, 50}, {1060, 300}, 58, UiPalette::InkSoft);
    // GameApp has this name in both its back and its confirm lists, so a new name must go there
    // too.
    Button& retry = ViewBuilder::TextButton(card, "TryAgain", "Try again", {0, -260}, {620, 190},
                                            UiPalette::LeafDeep, UiPalette::OnColour, 72);

    // On an object of its own, so that hiding parts.view does not switch off the component that
    // has to show it again.
    InternetPopUp& popup = scene.CreateObject("InternetPopUp").AddComponent<InternetPopUp>();
    popup.notice = parts.view;
    popup.closeButton = &retry;
    popup.title = &title;
    popup.message = &message;
    return popup;
}

}  // namespace App
