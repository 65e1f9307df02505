#include "app/ModalScene.h"

#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "core/Translations.h"
#include "engage/AudioController.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/GridLayout.h"
#include "platform/Image.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;
using QuizView::ModalView;

namespace {

constexpr Vec2 CardSize{1340, 840};

}  // namespace

ModalView& ModalScene::Build(Scene& scene, GameObject& storyboard) {
    Scene::BuildScope build(scene);
    const ViewBuilder::Parts parts = ViewBuilder::MakeView(scene, &storyboard, "ModalView", Depth);
    ModalView& modal = parts.view->AddComponent<ModalView>();
    GameObject& area = *parts.safeArea;

    modal.blackImgObj =
        &ViewBuilder::Backdrop(area, "BlackOverlay", Colour::Black().WithAlpha(0), true);

    GameObject& dialog = area.AddChild("Dialog");
    dialog.size = CardSize;
    ViewBuilder::Panel(dialog, "Shadow", {0, -22}, CardSize, UiPalette::Shadow, 80).raycastTarget =
        false;
    GameObject& card =
        ViewBuilder::Panel(dialog, "Card", {0, 0}, CardSize, UiPalette::Card, 80).gameObject();
    modal.txtDescription = &ViewBuilder::Label(card, "Description", "", {0, 130}, {1220, 440}, 70,
                                               UiPalette::Ink, true);

    GameObject& buttons = card.AddChild("Buttons");
    buttons.localPosition = {0, -250, 0};
    buttons.size = {1100, 190};
    GridLayout& row = buttons.AddComponent<GridLayout>();
    row.cellSize = {500, 190};
    row.spacing = {60, 0};
    row.columnCount = 2;
    Button& cancel = ViewBuilder::TextButton(buttons, "CancelButton", "No", {0, 0}, {500, 190},
                                             UiPalette::CoralDeep, UiPalette::OnColour, 72);
    Button& action = ViewBuilder::TextButton(buttons, "ActionButton", "Yes", {0, 0}, {500, 190},
                                             UiPalette::LeafDeep, UiPalette::OnColour, 72);
    modal.txtCancel = cancel.gameObject().Find("Label")->GetComponent<Text>();
    modal.txtAction = action.gameObject().Find("Label")->GetComponent<Text>();
    cancel.onClick.Add([&modal] { modal.CancelClickEvent(); });
    action.onClick.Add([&modal] { modal.ActionClickEvent(); });

    modal.segueModalViewPerform = &ViewBuilder::Segue(*parts.view, "SegueModalViewPerform",
                                                      TransitionType::presentOnTop, &modal);
    modal.segueModalViewDismiss =
        &ViewBuilder::Segue(*parts.view, "SegueModalViewDismiss", TransitionType::dismiss, nullptr);

    ModalView::words = [](std::string_view english) { return QuizCore::Tr(english); };
    ModalView::tapSound = [] {
        if (AudioController::instance) AudioController::instance->TapOpenSound();
    };
    return modal;
}

}  // namespace App
