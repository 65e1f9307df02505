/*
 * Fills the pack detail screen and opens the chosen pack for play. A pack arrives through
 * packageDetailEvent and is kept in packageData and packageIndexType for the buy button. A pack of
 * the YourPacks kind is opened straight away, while another kind waits for GotoGamePlay, which
 * checks the connection and the coins first. Both ways end in OpenPack, whose callback brings up
 * the play view and later dismisses the progress overlay. isDarkFade is set while the screen is up
 * and decides whether the black fades may run.
 */
#include "catalogue/PackDetailsView.h"

#include <string>
#include <utility>

#include "catalogue/FillIngBox.h"
#include "catalogue/QuizPacksController.h"
#include "core/BoardText.h"
#include "core/Translations.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "net/NetworkController.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"
#include "play/DownloadProgressView.h"
#include "play/GameplayController.h"
#include "ui/ActionEvents.h"
#include "ui/DarkOverlay.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"

namespace QuizView {

using Platform::Log;
using QuizController::GameplayController;
using QuizCore::PackageData;
using QuizCore::UserGameData;

PackDetailsView* PackDetailsView::instance = nullptr;
bool PackDetailsView::isDarkFade = false;

const Platform::StaticState::Reset PackDetailsView::registered{&PackDetailsView::Reset};

void PackDetailsView::Reset() {
    instance = nullptr;
    isDarkFade = false;
}

namespace {

// Takes the sound as a member pointer so that the check for a missing audio controller sits in one
// place.
void Sound(void (AudioController::*play)()) {
    if (AudioController::instance) (AudioController::instance->*play)();
}

}  // namespace

PackDetailsView::~PackDetailsView() {
    Platform::StaticState::Release(instance, this);
}

void PackDetailsView::Start() {
    Platform::StaticState::Claim(instance, this);
    Log::Info(Platform::Files::DataDir().string());
    // The event is static and the handler captures this, so the handle is kept for OnDestroy to
    // remove.
    detailHandle_ = QuizController::QuizPacksController::packageDetailEvent.Add(
        [this](const std::shared_ptr<PackageData>& pack, const Platform::Picture& sprite,
               int kind) { PackageDetailEvent(pack, sprite, kind); });
    if (buyPackBtn) buyPackBtn->onClick.Add([this] { GotoGamePlay(); });
    // The button goes dead while a pack opens; an opening that ends in a dialog gives it back,
    // or the player would have to leave the screen to try again.
    notOpenedHandle_ = GameplayController::packNotOpened.Add([this] {
        if (buyPackBtn) buyPackBtn->interactable = true;
    });
}

void PackDetailsView::OnDestroy() {
    // These events outlive the screen; a handler or timer left behind would run on a destroyed
    // object.
    QuizController::QuizPacksController::packageDetailEvent.Remove(detailHandle_);
    GameplayController::packNotOpened.Remove(notOpenedHandle_);
    Platform::CancelInvoke(this);
    Platform::StaticState::Release(instance, this);
}

void PackDetailsView::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
    // Paired with EnableEvents, which the timer below runs after EnableEventsDelay to undo this.
    if (GameplayController::instance) GameplayController::instance->EventObjDisable();
    // A pack opened from here leaves the button dead, so it is revived each time the screen comes
    // back.
    if (buyPackBtn) buyPackBtn->interactable = true;
    Platform::Invoke(this, "EnableEvents", EnableEventsDelay, [this] { EnableEvents(); });
}

void PackDetailsView::ViewAppeared() {
    // Set only once the screen has appeared, so a fade requested while it is still coming in does
    // nothing.
    isDarkFade = true;
    UIView::ViewAppeared();
    if (AnalyticsController::instance)
        AnalyticsController::instance->LogEventWithParameter(
            "Screen_Name", {AnalyticsParameter("PackDetails_View", 1.0)});
    if (buyPackBtn) buyPackBtn->interactable = true;
}

void PackDetailsView::ViewWillDissappear() {
    UIView::ViewWillDissappear();
    isDarkFade = false;
}

void PackDetailsView::ViewDisappeared() {
    isDarkFade = false;
}

void PackDetailsView::EnableEvents() {
    if (GameplayController::instance) GameplayController::instance->EventObjEnable();
}

// Shows the given pack and, if it is one of the player's own, opens it at once. A null pack is
// ignored and the previous one stays on screen.
void PackDetailsView::PackageDetailEvent(const std::shared_ptr<PackageData>& obj,
                                         const Platform::Picture& sprite, int packIndex) {
    if (!obj) return;
    packageData = obj;
    // Kept because the buy button comes later and OpenPack needs the kind again.
    packageIndexType = packIndex;
    if (packTitle) packTitle->text = obj->package_name;
    if (packLonfTitle) packLonfTitle->text = obj->package_name;
    if (packDesc) packDesc->text = obj->package_description;
    if (totalQuestion)
        totalQuestion->text =
            QuizCore::Tr("Number of Questions: ") + std::to_string(obj->total_question);
    if (packPrice) {
        // A price of 0 or less is shown as the translated word, and a price of 1 or more as its
        // number.
        if (obj->package_price < 1)
            QuizCore::Translations::Show(packPrice, "FREE");
        else
            packPrice->text = std::to_string(obj->package_price);
    }
    if (packImage) packImage->picture = sprite;

    // Every box is hidden first, since a shorter name would otherwise leave letters of the
    // previous pack standing at its end.
    for (FillIngBox* box : fillBoxList) {
        if (box) box->gameObject().SetActive(false);
    }
    std::vector<std::string> letters = BoardText::Characters(obj->package_other_name);
    if (letters.size() > static_cast<std::size_t>(MaxBoxes)) letters.resize(MaxBoxes - 1);
    // Never more than there are boxes. Blanks count as well, as they take a box of their own: a
    // name of two letters, a blank and two letters gives 5.
    const int n = static_cast<int>(std::min(letters.size(), fillBoxList.size()));
    for (int i = 0; i < n; ++i) {
        FillIngBox* box = fillBoxList[static_cast<std::size_t>(i)];
        if (!box) continue;
        box->gameObject().SetActive(true);
        const std::string& letter = letters[static_cast<std::size_t>(i)];
        if (BoardText::IsWhiteSpace(letter)) {
            box->FillSpace();
        } else {
            box->FillChar(letter);
        }
    }
    boxesUsed = n;
    Log::Info(std::to_string(n) + "  " + obj->package_other_name);
    // An empty other name has no entry in the tables: no boxes, and the grid stays as it was.
    if (n > 0 && setBoxGridLayout) {
        // The tables hold one entry per box count, starting at one box, so 5 boxes read entry 4.
        // This is why a count of 0 must not get here.
        const float space = titleSpace[static_cast<std::size_t>(n - 1)];
        const float cell = cellSize[static_cast<std::size_t>(n - 1)];
        setBoxGridLayout->spacing = {space, space};
        setBoxGridLayout->cellSize = {cell, cell};
    }

    if (packIndex == QuizController::QuizPacksController::YourPacks) {
        // Written before the opening starts, so the shared state already names this pack when the
        // callback brings up the play view.
        UserGameData::currentPackage = obj;
        UserGameData::hintCoinValue = std::to_string(obj->hint_advertise_coin);
        OpenPack(packIndex, [this] {
            Sound(&AudioController::SideOpenSound);
            if (segueGamePlayView) segueGamePlayView->Perform();
            // The progress overlay stays for ProgressDoneDelay after the segue has begun. The
            // timer belongs to this object and is dropped by OnDestroy.
            Platform::Invoke(this, "DownloadProgressDone", ProgressDoneDelay,
                             [this] { DownloadProgressDone(); });
            if (isDarkFade) BlackFadeIn(0.5f);
        });
    }
}

void PackDetailsView::ShowPackDetails() {
    if (segueQuizPacksView) segueQuizPacksView->Perform();
}

void PackDetailsView::Back() {
    // Cleared at once and not when the view has gone, so BlackFadeIn and BlackFadeOut do nothing
    // while the screen is closing.
    isDarkFade = false;
    if (segueQuizPacksDismiss) segueQuizPacksDismiss->Perform();
    Sound(&AudioController::TapCloseSound);
    ActionEvents::FadeOutEvent(0.5f);
}

// Checks in order that there is a pack, a connection and enough coins, and only then locks the
// button and starts the opening. The early exits leave the button usable.
void PackDetailsView::GotoGamePlay() {
    Sound(&AudioController::TapOpenSound);
    if (!packageData) return;
    ModalView* modal = ModalView::instance;
    if (NetworkController::isDisconnect) {
        if (modal) modal->DisplayModalView(OfflineMessage, "Okay", "", {});
        return;
    }
    // A pack already paid for (its unlock not yet taken by the server) costs nothing more.
    if (!GameplayController::IsPaidFor(*packageData) &&
        QuizCore::UserData::coins < packageData->package_price) {
        if (modal) {
            // The way to the coin shop is handed to the dialog as its callback, so this method
            // returns without opening anything.
            modal->DisplayModalView(NoCoinsMessage, "Okay", "", [this] {
                if (segueBuyCoinsView) segueBuyCoinsView->Perform();
                BlackFadeIn(0.5f);
            });
        }
        return;
    }
    if (buyPackBtn) buyPackBtn->interactable = false;
    // Set only after the checks, so a refused attempt leaves the previously chosen pack in the
    // shared state.
    UserGameData::currentPackage = packageData;
    UserGameData::hintCoinValue = std::to_string(packageData->hint_advertise_coin);
    OpenPack(packageIndexType, [this] {
        if (segueGamePlayView) segueGamePlayView->Perform();
        Platform::Invoke(this, "DownloadProgressDone", ProgressDoneDelay,
                         [this] { DownloadProgressDone(); });
        ActionEvents::FadeOutEvent(0.5f);
    });
}

// Hands the stored pack to the play controller together with what to do once it is ready.
// packageData must be set, as both callers ensure. Without a controller the error is logged and
// ready is dropped without being run.
void PackDetailsView::OpenPack(int kind, std::function<void()> ready) {
    GameplayController* gameplay = GameplayController::instance;
    if (!gameplay) {
        Log::Error("No play controller to open " + packageData->package_slug);
        return;
    }
    // ready is moved because it is not needed here afterwards; it captures the screen, so the
    // screen must still exist when it runs.
    gameplay->DownloadPackage(packageData, kind, std::move(ready));
}

void PackDetailsView::GotoGamePlayView() {
    if (segueGamePlayView) segueGamePlayView->Perform();
    ActionEvents::FadeOutEvent(0.5f);
}

void PackDetailsView::DownloadProgressDone() {
    DownloadProgressView* overlay =
        downloadProgressView ? downloadProgressView : DownloadProgressView::instance;
    if (overlay) overlay->DismissPopUp();
}

// Does nothing unless the screen is up and has a black image, so callers need not test either
// first.
void PackDetailsView::BlackFadeIn(float value) {
    if (isDarkFade && blackImgObj)
        UIToolkit::UI::DarkOverlay::FadeIn(blackImgObj->gameObject(), value);
}

void PackDetailsView::BlackFadeOut(float value) {
    if (isDarkFade && blackImgObj)
        UIToolkit::UI::DarkOverlay::FadeOut(blackImgObj->gameObject(), value);
}

}  // namespace QuizView
