#pragma once
// Registers the device as a user on its first run and loads user.json on later runs, then drives
// the rest of the start-up: stored answers are resent, then the catalogue is asked for.
#include <string>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/HttpClient.h"
#include "platform/Routine.h"

namespace QuizController {

class UserController : public Platform::Behaviour {
  public:
    static constexpr double CheckDelaySeconds = 1.0;
    static constexpr double CatalogueDelaySeconds = 0.5;
    // What the registration sends as ip_address when the echo page gives no address.
    static constexpr const char* UnknownAddress = "0.0.0.0";
    // The echo page blocks the frame while it loads, so it gets no longer than this.
    static constexpr double AddressLookupSeconds = 5.0;

    // The one controller of the scene, set when its object is created; not owned.
    static UserController* instace;

    // The device's public address as the echo page saw it, or "local" for a user from user.json.
    std::string ipAddress;

    // Sets the tutorial flag on a device that never finished it.
    void Awake() override;
    // The user check, and on the first run the unpacking of the starter packs.
    void Start() override;
    void OnDestroy() override;

    // user.json present: LoadLocalJson in 1 s; otherwise UserRegister in 1 s. Also run by the
    // connection notice once online again, and after a logout.
    void CheckUserAlreadyPlayed();
    // A user.json that cannot be read as a user is kept aside as user.json.broken and the device
    // registers anew at once, so that a damaged file never ends the start-up.
    void LoadLocalJson();
    // Offline: the connection notice, nothing sent. Online: the registration form post.
    void UserRegister();
    // Blocks the frame loop for the echo page; the first dotted quad on it, else "0.0.0.0".
    std::string GetIP();
    Platform::Routine WaitForRequestRegisterAccount(Platform::HttpClient::Request request);
    // Takes the user reply (or user.json) over into UserData and goes on with the start-up.
    // Returns true when the user was taken over.
    bool ResponseRegisterAccount(long responseCode, const std::string& response, bool isSave);
    // The stored answers: into the queue in memory, then resent (online) before the catalogue.
    void PostScoreOnApi();
    void DownloadPacks();

    // The first match of \b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b, or "" when there is none.
    static std::string FindAddress(std::string_view page);

  private:
    static void Reset();
    static const bool registered;
};

}  // namespace QuizController
