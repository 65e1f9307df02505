/*
 * Builds the busy indicator once, leaves it hidden and hands its root object to a LoadingManager,
 * which from then on only has to switch that object on or off.
 */
#include "app/LoadingScene.h"

#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "ui/LoadingManager.h"
#include "ui/SpinAnimator.h"
#include "ui/UISpinner.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;

LoadingManager& LoadingScene::Build(Scene& scene) {
    Scene::BuildScope build(scene);
    const ViewBuilder::Parts parts =
        ViewBuilder::MakeView(scene, nullptr, "LoadingIndicator", Depth);
    parts.view->GetComponent<Camera>()->layer = Layer;
    GameObject& area = *parts.safeArea;
    ViewBuilder::Backdrop(area, "Veil", UiPalette::Ink.WithAlpha(0.28f), true);
    ViewBuilder::Panel(area, "Shadow", {0, -14}, {380, 380}, UiPalette::Shadow, 72);
    GameObject& card =
        ViewBuilder::Panel(area, "Card", {0, 0}, {380, 380}, UiPalette::Card, 72).gameObject();
    Image& ring = ViewBuilder::Panel(card, "Spinner", {0, 0}, {220, 220}, UiPalette::Lavender);
    // The ring is requested at the same 220 as the panel that shows it; change both together.
    ring.picture = UiArt::SpinnerRing(220);
    ring.raycastTarget = false;
    ring.gameObject().AddComponent<SpinAnimator>();
    ring.gameObject().AddComponent<UISpinner>().Show();
    parts.view->SetActive(false);

    // The manager lives on an object of its own, so hiding the indicator does not deactivate the
    // component that must show it again.
    LoadingManager& manager = scene.CreateObject("LoadingManager").AddComponent<LoadingManager>();
    manager.loadingOject = parts.view;
    return manager;
}

}  // namespace App
