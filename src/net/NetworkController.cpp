#include "net/NetworkController.h"

#include "core/GameSettings.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpCurlTransport.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/GameObject.h"

bool NetworkController::isDisconnect = true;
NetworkController* NetworkController::running = nullptr;
bool NetworkController::probed = false;

const Platform::StaticState::Reset NetworkController::registered{
    &NetworkController::Reset, Platform::StaticState::Start::ByReset};

static_assert(NetworkController::FirstProbeWaitSeconds ==
                  static_cast<double>(Platform::HttpCurlTransport::ConnectTimeoutSeconds),
              "the registration waits for the first probe as long as a connection may take");

void NetworkController::Reset() {
    isDisconnect = true;
    running = nullptr;
    probed = false;
}

bool NetworkController::FirstProbePending() {
    return running != nullptr && !probed;
}

void NetworkController::Awake() {
    isDisconnect = false;
    Platform::StaticState::Claim(running, this);
    probed = false;
    // The game has one scene, so there is no scene change for this object to outlive; one touch
    // at a time is the input dispatcher's own rule.
}

void NetworkController::Start() {
    Platform::InvokeRepeating(this, "CheckNetworkConnection", FirstProbeSeconds, ProbePeriodSeconds,
                              [this] { CheckNetworkConnection(); });
}

void NetworkController::OnDestroy() {
    Platform::StaticState::Release(running, this);
}

void NetworkController::CheckNetworkConnection() {
    Platform::StartRoutine(this, InternetAvailibility(), "InternetAvailibility");
}

Platform::Routine NetworkController::InternetAvailibility() {
    auto request = Platform::HttpClient::Get(QuizCore::GameSettings::Current().probeUrl);
    co_await Platform::WaitFor(*request);
    // A refused certificate means the server is there but cannot be trusted; the certificate
    // notice tells the player so, and "offline" on top of it would only mislead.
    const bool refusedCertificate = request->Failure() == Platform::HttpFailure::Certificate;
    isDisconnect = !refusedCertificate &&
                   !(request->Succeeded() && request->BytesReceived() > MinimumProbeBytes);
    probed = true;
}

void NetworkController::EnableInternetPopUp(bool value) {
    if (connectionPopup) connectionPopup->SetActive(value);
}
