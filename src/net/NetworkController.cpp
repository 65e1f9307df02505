#include "net/NetworkController.h"

#include "core/GameSettings.h"
#include "platform/GameObject.h"
#include "platform/HttpClient.h"
#include "platform/Loop.h"
#include "platform/StaticState.h"

bool NetworkController::isDisconnect = true;

const bool NetworkController::registered =
    (Reset(), Platform::StaticState::Register(&NetworkController::Reset));

void NetworkController::Reset() {
    isDisconnect = true;
}

void NetworkController::Awake() {
    isDisconnect = false;
    // The game has one scene, so there is no scene change for this object to outlive; one touch
    // at a time is the input dispatcher's own rule.
}

void NetworkController::Start() {
    Platform::InvokeRepeating(this, "CheckNetworkConnection", FirstProbeSeconds, ProbePeriodSeconds,
                              [this] { CheckNetworkConnection(); });
}

void NetworkController::CheckNetworkConnection() {
    Platform::StartRoutine(this, InternetAvailibility(), "InternetAvailibility");
}

Platform::Routine NetworkController::InternetAvailibility() {
    auto request = Platform::HttpClient::Get(QuizCore::GameSettings::Current().probeUrl);
    co_await Platform::WaitFor(*request);
    isDisconnect = !(request->Succeeded() && request->BytesReceived() > MinimumProbeBytes);
}

void NetworkController::EnableInternetPopUp(bool value) {
    if (connectionPopup) connectionPopup->SetActive(value);
}
