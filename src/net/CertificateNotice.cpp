/*
 * Turns the first certificate failure announced by the HTTP client into one modal dialog. Awake
 * subscribes to the failure event, OnFailure filters what arrives and starts ShowWhenFree, and
 * that routine opens the dialog once the modal is free. Two flags hold off repeats: waiting_ from
 * the failure until the wait ends, shown for the rest of the run.
 */
#include "net/CertificateNotice.h"

#include <string>

#include "platform/http/HttpClient.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "ui/ModalView.h"

CertificateNotice* CertificateNotice::instance = nullptr;
bool CertificateNotice::shown = false;

const Platform::StaticState::Reset CertificateNotice::registered{
    &CertificateNotice::Reset, Platform::StaticState::Start::ByReset};

void CertificateNotice::Reset() {
    instance = nullptr;
    shown = false;
}

void CertificateNotice::Awake() {
    Platform::StaticState::Claim(instance, this);
    listener_ = Platform::HttpClient::failed.Add(
        [this](const Platform::HttpRequest& request) { OnFailure(request); });
}

void CertificateNotice::OnDestroy() {
    Platform::HttpClient::failed.Remove(listener_);
    // A routine still waiting would otherwise resume and write to members of a destroyed object.
    Platform::StopRoutines(this);
    Platform::StaticState::Release(instance, this);
}

void CertificateNotice::OnFailure(const Platform::HttpRequest& request) {
    if (request.Failure() != Platform::HttpFailure::Certificate || shown || waiting_) return;
    Platform::Log::Error("Certificate refused: " + request.Error());
    waiting_ = true;
    Platform::StartRoutine(this, ShowWhenFree(), "ShowWhenFree");
}

Platform::Routine CertificateNotice::ShowWhenFree() {
    // Waiting lets the failed request's own handling run first, and a dialog it opened (or one
    // already open) be read and closed before this one takes its place.
    co_await Platform::WaitUntil([] {
        // A scene without a modal counts as free, so the wait ends and the message goes to the log
        // instead.
        return !QuizView::ModalView::instance || !QuizView::ModalView::instance->IsVisible();
    });
    waiting_ = false;
    shown = true;
    if (auto* modal = QuizView::ModalView::instance) {
        modal->DisplayModalView(std::string(Message), std::string(ButtonTitle), "", nullptr);
    } else {
        Platform::Log::Error(std::string(Message));
    }
}
