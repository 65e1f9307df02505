#include "ui/ModalView.h"

#include "platform/loop/StaticState.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "ui/DarkOverlay.h"
#include "ui/UISegue.h"

namespace QuizView {

using UIToolkit::UI::DarkOverlay;

namespace {

// Every fade of the dialog's own overlay takes this long.
constexpr float FadeSeconds = 0.5f;

}  // namespace

ModalView* ModalView::instance = nullptr;
std::function<void()> ModalView::tapSound;
std::function<std::string(std::string_view)> ModalView::words;

namespace {

// The label keeps the text as given, so that a change of language can translate it again.
void Show(Platform::Text* label, const std::string& text) {
    if (!label) return;
    label->sourceText = text;
    label->text = ModalView::words ? ModalView::words(text) : text;
}

}  // namespace

const Platform::StaticState::Reset ModalView::registered{&ModalView::Reset};

void ModalView::Reset() {
    instance = nullptr;
    tapSound = nullptr;
    words = nullptr;
}

void ModalView::ViewCreated() {
    Platform::StaticState::Claim(instance, this);
}

void ModalView::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void ModalView::DisplayModalView(const std::string& description, const std::string& actionTitle,
                                 const std::string& cancelTitle, std::function<void()> action) {
    ++openings_;
    BlackFadeIn();
    if (segueModalViewDismiss) segueModalViewDismiss->Cancel();
    if (segueModalViewPerform) segueModalViewPerform->Perform();
    this->action = std::move(action);
    Show(txtDescription, description);
    Show(txtAction, actionTitle);
    if (txtCancel) {
        Show(txtCancel, cancelTitle);
        if (Platform::GameObject* button = txtCancel->gameObject().parent()) {
            button->SetActive(!cancelTitle.empty());
        }
    }
}

void ModalView::ActionClickEvent() {
    // Starts before the action runs, so if the action opens the dialog again, that call's fade-in
    // comes after this fade-out.
    BlackFadeOut();
    if (tapSound) tapSound();
    // A copy runs, so an action that opens the dialog again (replacing `action`) does not pull
    // the running callable out from under itself.
    const std::uint64_t opened = openings_;
    if (action) {
        const std::function<void()> run = action;
        run();
    }
    // An action that opened the dialog again (a follow-up message) keeps it on screen.
    if (openings_ != opened) return;
    if (segueModalViewDismiss) segueModalViewDismiss->Perform();
}

void ModalView::CancelClickEvent() {
    BlackFadeOut();
    if (tapSound) tapSound();
    if (segueModalViewDismiss) segueModalViewDismiss->Perform();
}

void ModalView::BlackFadeIn() {
    if (blackImgObj) DarkOverlay::FadeIn(blackImgObj->gameObject(), FadeSeconds);
}

void ModalView::BlackFadeOut() {
    if (blackImgObj) DarkOverlay::FadeOut(blackImgObj->gameObject(), FadeSeconds);
}

void ModalView::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
}

void ModalView::ViewAppeared() {
    SetInputActive(true);
}

void ModalView::ViewWillDissappear() {
    SetInputActive(false);
}

void ModalView::ViewDisappeared() {}

void ModalView::RemapReferences(const Platform::CloneMap& map) {
    txtDescription = map(txtDescription);
    txtAction = map(txtAction);
    txtCancel = map(txtCancel);
    segueModalViewPerform = map(segueModalViewPerform);
    segueModalViewDismiss = map(segueModalViewDismiss);
    blackImgObj = map(blackImgObj);
}

}  // namespace QuizView
