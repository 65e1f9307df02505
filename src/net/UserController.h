#pragma once
// Registers the device as a user on its first run and loads user.json on later runs, then drives
// the rest of the start-up: stored answers are resent, then the catalogue is asked for.
#include <string>
#include <string_view>

#include "platform/http/HttpClient.h"
#include "platform/loop/Routine.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace QuizController {

class UserController : public Platform::Behaviour {
  public:
    static constexpr double CheckDelaySeconds = 1.0;
    static constexpr double CatalogueDelaySeconds = 0.5;
    // What the registration sends as ip_address when the echo page gives no address.
    static constexpr const char* UnknownAddress = "0.0.0.0";
    // The registration waits no longer than this for the echo page.
    static constexpr double AddressLookupSeconds = 5.0;

    // What the server answers a request whose user this device's credential does not prove (or
    // whose user was merged into an account).
    static constexpr long CredentialRefusedStatus = 403;

    // The one controller of the scene, set when its object is created; not owned.
    static UserController* instace;

    // The device's public address as the echo page saw it, or "local" for a user from user.json.
    std::string ipAddress;

    // Sets the tutorial flag on a device that never finished it.
    void Awake() override;
    // The user check, and on the first run the unpacking of the starter packs.
    void Start() override;
    void OnDestroy() override;

    // user.json present: LoadLocalJson in 1 s; otherwise, or when the device holds no credential
    // (an older install), UserRegister in 1 s. Also run by the connection notice once online
    // again, and after a logout.
    void CheckUserAlreadyPlayed();
    // A user.json that cannot be read as a user is kept aside as user.json.broken and the device
    // registers anew at once, so that a damaged file never ends the start-up. A user.json whose
    // id is no registered id (saved by a first run that never reached the server) is no user
    // either: the device registers at once.
    void LoadLocalJson();
    // Starts the registration routine (a registration still on its way starts over). While the
    // watch's first probe is out it waits for its outcome, at most
    // NetworkController::FirstProbeWaitSeconds, with the busy indicator shown. Offline (or no
    // outcome by then): the connection notice, nothing sent. Online: the address lookup, then
    // the registration form post.
    void UserRegister();
    // The echo page, fetched without holding the frame loop, for at most AddressLookupSeconds;
    // sets ipAddress to the first dotted quad on it, else to "0.0.0.0".
    Platform::Routine GetIP();
    Platform::Routine WaitForRequestRegisterAccount(Platform::HttpClient::Request request);
    // Takes the user reply (or user.json) over into UserData and goes on with the start-up.
    // Returns true when the user was taken over.
    bool ResponseRegisterAccount(long responseCode, const std::string& response, bool isSave);
    // The stored answers: into the queue in memory, then resent (online) before the catalogue.
    void PostScoreOnApi();
    void DownloadPacks();
    // The pending unlocks, then the catalogue at once.
    void DownloadPacksAfterUnlocks();

    // The first match of \b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b, or "" when there is none.
    static std::string FindAddress(std::string_view page);
    // An id the server gives a registered user: a positive decimal int with no sign, blank or
    // leading zero. "0" is the id of a device not registered yet.
    static bool IsRegisteredId(std::string_view id);

  private:
    enum class Taken { User, Refused, Unregistered, Unreadable };
    // ResponseRegisterAccount's work; Unregistered only for a file (isSave false) whose id is no
    // registered id, which is then left alone.
    Taken TakeUser(const std::string& response, bool isSave);
    Platform::Routine Registration();

    // A request to the API refused with CredentialRefusedStatus under the credential held now:
    // the device registers again (once at a time), keeping everything it has queued.
    void OnRequestFailed(const Platform::HttpRequest& request);

    Platform::RoutineId registration_;
    Platform::Event<const Platform::HttpRequest&>::Handle refusals_ = 0;
    bool recovering_ = false;
    std::string lastRefused_;

    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizController
