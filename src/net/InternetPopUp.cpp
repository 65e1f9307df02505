/*
 * Shows or hides the connection notice and chooses its wording. EnableLoading(true) has SayWhy
 * test the network and fill in the texts before the panel appears. The close button leads to
 * ClosePopUp, where NetworkController::isDisconnect decides between refreshing the texts and
 * hiding the notice to resume the user check.
 */
#include "net/InternetPopUp.h"

#include "core/GameSettings.h"
#include "core/Translations.h"
#include "net/NetworkController.h"
#include "net/UserController.h"
#include "platform/http/NetworkLink.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Text.h"

InternetPopUp* InternetPopUp::instance = nullptr;
std::function<bool()> InternetPopUp::networkUp;

namespace {

bool NetworkToTheServerUp() {
    const std::string& server = QuizCore::GameSettings::Current().serverBaseUrl;
    // The loopback test comes first, so a server on this machine counts as reachable by network
    // even with every other interface down.
    return Platform::NetworkLink::IsLoopbackUrl(server) || Platform::NetworkLink::Up();
}

}  // namespace

const Platform::StaticState::Reset InternetPopUp::registered{&InternetPopUp::Reset,
                                                             Platform::StaticState::Start::ByReset};

void InternetPopUp::Reset() {
    instance = nullptr;
    networkUp = NetworkToTheServerUp;
}

std::string InternetPopUp::UnreachableMessage(const std::string& serverBaseUrl) {
    return QuizCore::Tr(UnreachableMessageStart) +
           std::string(Platform::NetworkLink::HostOf(serverBaseUrl)) +
           QuizCore::Tr(UnreachableMessageEnd);
}

void InternetPopUp::SayWhy() {
    // An empty networkUp falls back to the built-in test, as calling an empty std::function would
    // throw.
    const bool offline = !(networkUp ? networkUp() : NetworkToTheServerUp());
    QuizCore::Translations::Show(title, offline ? OfflineTitle : UnreachableTitle);
    if (message)
        message->text = offline
                            ? QuizCore::Tr(OfflineMessage)
                            : UnreachableMessage(QuizCore::GameSettings::Current().serverBaseUrl);
}

void InternetPopUp::Awake() {
    Platform::StaticState::Claim(instance, this);
    if (closeButton) closeButton->onClick.Add([this] { ClosePopUp(); });
    EnableLoading(false);
}

void InternetPopUp::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

Platform::GameObject& InternetPopUp::Notice() const {
    // Without a panel of its own the notice is this object, so hiding it deactivates the object
    // that carries this component.
    return notice ? *notice : gameObject();
}

void InternetPopUp::EnableLoading(bool value) {
    if (value) SayWhy();
    Notice().SetActive(value);
}

bool InternetPopUp::IsShown() const {
    return Notice().activeSelf();
}

void InternetPopUp::ClosePopUp() {
    if (NetworkController::isDisconnect) {
        // Still cut off; what stands in the way may have changed (the network came back, the
        // server did not).
        SayWhy();
        return;
    }
    EnableLoading(false);
    // The user controller may be absent; the notice is then just hidden.
    if (auto* users = QuizController::UserController::instace) users->CheckUserAlreadyPlayed();
}
