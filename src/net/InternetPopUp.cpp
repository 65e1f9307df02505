/*
 * Switches one panel on and off and restarts the user check from its close button. Notice() picks
 * the panel, so showing, hiding and IsShown agree on the same object.
 */
#include "net/InternetPopUp.h"

#include "net/NetworkController.h"
#include "net/UserController.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/StaticState.h"

InternetPopUp* InternetPopUp::instance = nullptr;

const bool InternetPopUp::registered =
    (Reset(), Platform::StaticState::Register(&InternetPopUp::Reset));

void InternetPopUp::Reset() {
    instance = nullptr;
}

void InternetPopUp::Awake() {
    instance = this;
    if (closeButton) closeButton->onClick.Add([this] { ClosePopUp(); });
    EnableLoading(false);
}

void InternetPopUp::OnDestroy() {
    if (instance == this) instance = nullptr;
}

Platform::GameObject& InternetPopUp::Notice() const {
    return notice ? *notice : gameObject();
}

void InternetPopUp::EnableLoading(bool value) {
    Notice().SetActive(value);
}

bool InternetPopUp::IsShown() const {
    return Notice().activeSelf();
}

void InternetPopUp::ClosePopUp() {
    if (NetworkController::isDisconnect) return;
    // Hidden before the check starts, so a notice raised during the check would not be hidden
    // again.
    EnableLoading(false);
    if (auto* users = QuizController::UserController::instace) users->CheckUserAlreadyPlayed();
}
