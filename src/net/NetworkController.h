#pragma once
// The connectivity watch: a probe of a well-known page every 2 s decides whether the game tries
// its server at all. Every exchange reads isDisconnect first and takes its own offline path.
#include <cstddef>

#include "platform/loop/Routine.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class GameObject;
}

class NetworkController : public Platform::Behaviour {
  public:
    static constexpr double FirstProbeSeconds = 1.0;
    static constexpr double ProbePeriodSeconds = 2.0;
    // A probe counts as online only with more than this many bytes, so that a captive portal's
    // short answer or an empty reply reads as offline.
    static constexpr std::size_t MinimumProbeBytes = 500;

    // True while the last finished probe failed. Starts true; the controller's creation sets it
    // false, so the game behaves as online until a probe says otherwise.
    static bool isDisconnect;
    static bool IsDisconnected() { return isDisconnect; }
    static void IsDisconnected(bool value) { isDisconnect = value; }

    // The registration waits this long at most for the first probe's outcome: the HTTP client's
    // connect time-out, by which a probe to an unreachable server has failed.
    static constexpr double FirstProbeWaitSeconds = 15.0;

    // True while a watch runs in the scene and none of its probes has finished yet, so that
    // isDisconnect is only the assumption made at start and not what a probe saw.
    static bool FirstProbePending();

    // Set with the scene; nothing in the game shows it.
    Platform::GameObject* connectionPopup = nullptr;

    void Awake() override;
    // Schedules the probe for the whole run: first after 1 s, then every 2 s.
    void Start() override;
    void OnDestroy() override;

    // Starts one probe. Probes are not serialised: each sets the flag when it finishes, so the
    // flag follows whichever finished last.
    void CheckNetworkConnection();
    Platform::Routine InternetAvailibility();
    void EnableInternetPopUp(bool value);

  private:
    static void Reset();
    // The watch of the scene, and whether one of its probes has finished.
    static NetworkController* running;
    static bool probed;
    static const Platform::StaticState::Reset registered;
};
