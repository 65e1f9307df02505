/*
 * Lays out one reusable dialog and connects it in both directions: the ModalView gets pointers to
 * the texts and segues it changes, and the buttons call back into the ModalView. Translation and
 * tap sound are supplied as static hooks, so they are shared by every ModalView.
 */
#include "app/ModalScene.h"

#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "core/Translations.h"
#include "engage/AudioController.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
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

    // Added after the overlay, so the card is drawn over it.
    GameObject& dialog = area.AddChild("Dialog");
    dialog.size = CardSize;
    GameObject& card = ViewBuilder::ShadowedCard(dialog, {0, 0}, CardSize).gameObject();
    modal.txtDescription = &ViewBuilder::Label(card, "Description", "", {0, 130}, {1220, 440}, 70,
                                               UiPalette::Ink, true);

    const ViewBuilder::AnswerRow answers = ViewBuilder::YesNoRow(card, -250, 190);
    modal.txtCancel = answers.cancelTitle;
    modal.txtAction = answers.actionTitle;
    // The handlers hold the modal by reference; that works because buttons and modal belong to the
    // same view and go together.
    answers.cancel->onClick.Add([&modal] { modal.CancelClickEvent(); });
    answers.action->onClick.Add([&modal] { modal.ActionClickEvent(); });

    // Source and target are the same view: the dialog presents itself on top of whatever is
    // showing.
    modal.segueModalViewPerform = &ViewBuilder::Segue(*parts.view, "SegueModalViewPerform",
                                                      TransitionType::presentOnTop, &modal);
    modal.segueModalViewDismiss =
        &ViewBuilder::Segue(*parts.view, "SegueModalViewDismiss", TransitionType::dismiss, nullptr);

    ModalView::words = [](std::string_view english) { return QuizCore::Tr(english); };
    // The controller is looked up at each tap, so it may be created after the dialog; while there
    // is none, the tap is silent.
    ModalView::tapSound = [] {
        if (AudioController::instance) AudioController::instance->TapOpenSound();
    };
    return modal;
}

}  // namespace App
