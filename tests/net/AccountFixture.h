/*
 * Gives account tests a scene in which sign-in runs without any real SDK. The doubles write the
 * actions asked of them into a list of calls and store the callback that came along, so a case
 * picks both the moment and the outcome by invoking it. The fixture builds on the catalogue's
 * scene, points the controllers at its own doubles, connects the settings widgets and then steps
 * the loop once, so a case begins after the first frame. Whatever that frame must already find has
 * to be set in the BeforeAwake hook.
 */
#pragma once
// The account fixture: the catalogue's scene with the three sign-in controllers on scripted SDKs
// (each result is handed back only when the case says so) and the settings screen with its
// switches, buttons and labels.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/CatalogueTest.h"
#include "core/UserSocialData.h"
#include "engage/SettingsView.h"
#include "net/FBcontroller.h"
#include "net/GoogleSignInManager.h"
#include "net/SocialLoginController.h"
#include "platform/scene/Toggle.h"

namespace AccountTesting {

inline const std::string SocialLoginUrl = NetTesting::Base + "Login/social_login";

// Each kind of callback has one slot holding the latest one, so a second login before the first is
// answered replaces it. A case answers by calling the slot directly, which does not empty it.
class FakeFacebook : public FBcontroller::Sdk {
  public:
    // Init leaves this flag alone: a case that starts from false must set it to true itself,
    // normally before it calls initDone.
    bool initialized = true;
    // Answering the login callback does not change this either. Only LogOut writes it, so a case
    // sets it to true when the player should count as logged in.
    bool loggedIn = false;
    std::vector<std::string> calls;
    std::function<void()> initDone;
    std::function<void(const LoginResult&)> login;
    std::function<void(const GraphResult&)> graph;

    bool IsInitialized() const override { return initialized; }
    // The second callback is dropped, so a case cannot trigger it.
    void Init(std::function<void()> onInitComplete, std::function<void(bool)>) override {
        calls.push_back("Init");
        initDone = std::move(onInitComplete);
    }
    void ActivateApp() override { calls.push_back("ActivateApp"); }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const LoginResult&)> result) override {
        std::string line = "LogIn";
        // Permissions are joined in the order given: "email" and "public_profile" are recorded as
        // "LogIn email public_profile".
        for (const auto& p : permissions) line += " " + p;
        calls.push_back(line);
        login = std::move(result);
    }
    bool IsLoggedIn() const override { return loggedIn; }
    void GraphRequest(const std::string& query, const std::string& method,
                      const std::map<std::string, std::string>& form,
                      std::function<void(const GraphResult&)> result) override {
        // Only the presence of a form is recorded, not its fields: a POST to "/me" with a form
        // becomes "Graph POST /me +form", without one "Graph POST /me".
        calls.push_back("Graph " + method + " " + query + (form.empty() ? "" : " +form"));
        graph = std::move(result);
    }
    void LogOut() override {
        calls.push_back("LogOut");
        loggedIn = false;
    }
};

// Both ways of signing in share the one pending slot, so Finish answers whichever came last; the
// list of calls tells which it was.
class FakeGoogle : public QuizController::GoogleSignInManager::Sdk {
  public:
    using Result = QuizController::GoogleSignInManager::SignInResult;
    std::vector<std::string> calls;
    QuizController::GoogleSignInManager::Configuration configuration;
    std::function<void(const Result&)> pending;

    void SetConfiguration(const QuizController::GoogleSignInManager::Configuration& c) override {
        configuration = c;
        calls.push_back("Configure");
    }
    void SignIn(std::function<void(const Result&)> done) override {
        calls.push_back("SignIn");
        pending = std::move(done);
    }
    void SignInSilently(std::function<void(const Result&)> done) override {
        calls.push_back("SignInSilently");
        pending = std::move(done);
    }
    void SignOut() override { calls.push_back("SignOut"); }
    void Disconnect() override { calls.push_back("Disconnect"); }

    // The slot is emptied before the callback runs, so a new sign-in started from inside the
    // callback stays pending instead of being wiped. With nothing waiting, the assertion leaves
    // Finish before an empty function is called, but the calling case goes on.
    void Finish(const Result& result) {
        auto done = std::exchange(pending, nullptr);
        ASSERT_TRUE(done) << "no sign-in was waiting";
        done(result);
    }
    static Result SignedIn(std::string id, std::string name, std::string email) {
        Result r;
        r.status = Result::Status::SignedIn;
        r.userId = std::move(id);
        r.displayName = std::move(name);
        r.email = std::move(email);
        r.idToken = "google-token";
        return r;
    }
};

// A social login reply as the server writes it.
inline std::string LoginReply(const std::string& id, int coins, int score, const char* code = "1") {
    // The ordered type keeps the keys in the order they are written here. ResultCode is a string
    // while coins and score are numbers; another code yields a reply with the same data but a
    // different result.
    nlohmann::ordered_json reply;
    reply["ResultCode"] = code;
    reply["Message"] = "Logged in";
    reply["data"] = {{"id", id}, {"identity_id", "device-x"}, {"coins", coins}, {"score", score}};
    return reply.dump();
}

class AccountTest : public CatalogueTesting::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        Platform::Scene& s = scene();
        {
            // The block closes the build scope before the loop is stepped. BeforeAwake is its last
            // statement, so an override finds every controller and widget already connected.
            Platform::Scene::BuildScope build(s);
            Platform::GameObject& fbObject = s.CreateObject("FBcontroller");
            facebook = &fbObject.AddComponent<FBcontroller>();
            facebook->sdk = &fb;
            facebook->message = &fbObject.AddChild("Message").AddComponent<Platform::Text>();
            Platform::GameObject& gObject = s.CreateObject("GoogleSignInManager");
            googleManager = &gObject.AddComponent<QuizController::GoogleSignInManager>();
            googleManager->sdk = &google;
            googleManager->webClientId = "client-7";
            googleManager->statusText = &gObject.AddChild("Status").AddComponent<Platform::Text>();
            social = &s.CreateObject("SocialLoginController")
                          .AddComponent<QuizController::SocialLoginController>();

            Platform::GameObject& view = s.CreateObject("SettingsView");
            settings = &view.AddComponent<QuizView::SettingsView>();
            sound = &view.AddChild("Sound").AddComponent<Platform::Toggle>();
            // Switched on without notifying and before the listener is added, so the starting
            // state does not reach SoundToggleEvent as if the player had tapped it.
            sound->SetIsOnWithoutNotify(true);
            sound->onValueChanged.Add([this](bool on) { settings->SoundToggleEvent(on); });
            notification = &view.AddChild("Notification").AddComponent<Platform::Toggle>();
            notification->SetIsOnWithoutNotify(true);
            notification->onValueChanged.Add(
                [this](bool on) { settings->NotificationToggleEvent(on); });
            motion = &view.AddChild("Motion").AddComponent<Platform::Toggle>();
            motion->onValueChanged.Add([this](bool on) { settings->MotionToggleEvent(on); });
            settings->soundToggle = sound;
            settings->notificationToggle = notification;
            settings->motionToggle = motion;
            settings->scoreTxt = &view.AddChild("Score").AddComponent<Platform::Text>();
            settings->loginBtns = &view.AddChild("LoginButtons");
            settings->logOutBtn = &view.AddChild("LogOut");
            // The profile name and email are children of this object, so they are hidden and shown
            // together with it.
            settings->logOutBtn->SetActive(false);
            settings->profileName =
                &settings->logOutBtn->AddChild("Name").AddComponent<Platform::Text>();
            settings->profileEmail =
                &settings->logOutBtn->AddChild("Email").AddComponent<Platform::Text>();
            settings->shareNotice = &view.AddChild("ShareNotice");
            BeforeAwake();
        }
        QuizCore::UserSocialData::profilePic = "http://server.test/content/profile.png";
        // Runs the first frame of the new objects. The frame number is taken afterwards, so cases
        // can count frames from it.
        loop().Step();
        firstFrame = loop().FrameCount();
    }
    // A case's preferences that the first frame must already see.
    virtual void BeforeAwake() {}

    // Modal "Yes" / "No" as the player taps them.
    void Yes() { modal->ActionClickEvent(); }
    void No() { modal->CancelClickEvent(); }

    // The frame in which the settings screen had its first frame.
    std::int64_t firstFrame = 0;
    FakeFacebook fb;
    FakeGoogle google;
    // These point at components that belong to the scene's objects; the fixture does not own them,
    // and they are null until SetUp has run.
    FBcontroller* facebook = nullptr;
    QuizController::GoogleSignInManager* googleManager = nullptr;
    QuizController::SocialLoginController* social = nullptr;
    QuizView::SettingsView* settings = nullptr;
    Platform::Toggle* sound = nullptr;
    Platform::Toggle* notification = nullptr;
    Platform::Toggle* motion = nullptr;
};

}  // namespace AccountTesting
