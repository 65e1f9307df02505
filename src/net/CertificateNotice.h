#pragma once
// Tells the player, once per run, that the server's certificate could not be verified, so that a
// refused TLS connection does not pass for being offline. It listens to the failures of every
// request; the first whose kind is Certificate opens the dialog with Message and the one button
// ButtonTitle, which only closes it. The dialog opens in step 5 of the frame after the one in which
// the request failed, so after that request's own handling; if the dialog is showing another
// message then, the notice waits until it has closed rather than overwrite it. Later refusals in
// the same run show nothing. The connection notice (InternetPopUp) stays the registration's alone.
#include <string_view>

#include "platform/loop/Event.h"
#include "platform/loop/Routine.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class HttpRequest;
}

class CertificateNotice : public Platform::Behaviour {
  public:
    static constexpr std::string_view Message = "The server's certificate could not be verified.";
    static constexpr std::string_view ButtonTitle = "Okay";

    // The one notice of the scene, set when it is created; not owned.
    static CertificateNotice* instance;
    // True once the dialog has been opened in this run.
    static bool shown;

    void Awake() override;
    void OnDestroy() override;

  private:
    void OnFailure(const Platform::HttpRequest& request);
    Platform::Routine ShowWhenFree();

    Platform::Event<const Platform::HttpRequest&>::Handle listener_ = 0;
    bool waiting_ = false;

    static void Reset();
    static const Platform::StaticState::Reset registered;
};
