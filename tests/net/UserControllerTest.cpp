// The start-up chain: registration of a first run (form bytes, address lookup, token), the saved
// user, the starter question lists and the catalogue; a returning user from user.json, with and
// without queued answers, online and offline; and the roads that would otherwise dead-end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CurrentTimeConstant.h"
#include "core/PackageListData.h"
#include "core/PrefKeys.h"
#include "core/StoreUserQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/PushNotification.h"
#include "net/NetTest.h"
#include "net/StartupScene.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"

using namespace NetTesting;
using Platform::Files;
using Platform::Prefs;
using QuizCore::PrefKeys;
using QuizCore::UserData;

namespace {

// The scripted replies and the checks compare these addresses as whole strings, so a change of
// path on either side shows up as a missing request rather than a near match.
const std::string RegisterUrl = Base + "Register/register_identity";
const std::string QuestionsUrl = Base + "Packages/get_package_questions";
const std::string AnswerUrl = Base + "Packages/store_user_answer";
const std::string CoinsUrl = Base + "Rewards/update_reward_points";
const std::string CatalogueUrl = Base + "Packages/packages";

// One element of your_packages as JSON text. The slug doubles as the package name, and the counts
// mix plain numbers with quoted ones such as total_attemping "1", which the reader has to take as
// the number 1.
std::string PackObject(const std::string& id, const std::string& slug) {
    return R"({"package_id":")" + id + R"(","package_name":")" + slug +
           R"(","package_description":"d","package_image":"http://server.test/p.jpg",)"
           R"("package_image_name":"p.jpg","zip_path":"http://server.test/p.zip","package_slug":")" +
           slug +
           R"(","package_other_name":"ZOO","is_unlocked":1,"package_price":0,)"
           R"("total_question":3,"total_attemping":"1","percentage":33})";
}

// Serves both as the registration reply and as the text of user.json. Coins goes out as a number
// and score as quoted text, so both spellings get read. The packs text is put between the brackets
// as it stands: empty gives an empty list, and several objects would need their commas already in
// place.
std::string UserReply(const std::string& id, int coins, int score, const std::string& packs = "") {
    return R"({"ResultCode":1,"Message":"Registered","data":{"id":")" + id +
           R"(","identity_id":"dev","coins":)" + std::to_string(coins) + R"(,"score":")" +
           std::to_string(score) + R"(","your_packages":[)" + packs + "]}}";
}

// A list of one question. Its ResultCode is the text "1" where UserReply has the number 1; both
// have to count as success.
std::string QuestionList(const std::string& id, const std::string& answer) {
    return R"({"ResultCode":"1","Message":"Question list","questions":[{"question_id":")" + id +
           R"(","question_image":"http://server.test/q/)" + id +
           R"(.jpg","question_image_name":"q.jpg","answer":")" + answer +
           R"(","sequence":["",""],"correct_answer":["A","B"],"randomize_character":["A","B"],)"
           R"("reveal_part":[0,0,0,0],"sequence_fit":["0","1"]}]})";
}

// Two different values, so a test can tell the credential that was on disk from the one a reply
// brought.
const std::string Credential57 = "Y3MdPBSlzEtqdY0hVp55o6MzLVX2";
const std::string CredentialNew = "bmO9AWOcEZDpcpAuFGczk1BfOVg";

// A registration reply that gives the device a credential, beside the user.
std::string UserReplyWithCredential(const std::string& id, const std::string& credential) {
    std::string reply = UserReply(id, 100, 0);
    // The reply ends with the brace of data and then the outer one. Inserting before the last
    // character places the member after data, at the top level, hence the leading comma.
    reply.insert(reply.size() - 1, R"(,"credential":")" + credential + "\"");
    return reply;
}

// Two entries for the same package with one question each, so the loaded queue has size 2. The
// first "57" in the text is the user_id, which the test that swaps the id by searching for "57"
// relies on.
const std::string Queue =
    R"({"user_id":57,"answer_array":[{"package_id":"1","answer":[{"question_id":"101",)"
    R"("user_answer":"CAT","is_skip":"0","answered_on":"2020-03-07T18:05:09","is_attempt":"1"}]},)"
    R"({"package_id":"1","answer":[{"question_id":"102","user_answer":"DOG","is_skip":"1",)"
    R"("answered_on":"2020-03-07T18:06:00","is_attempt":"1"}]}]})";

// Many tests here run TearDown and SetUp again for each case of a table, so the pair has to work
// any number of times within one test, also when no scene was ever started.
class UserControllerTest : public NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        // A machine-id file of the test's own keeps the device identifier independent of the
        // machine the tests run on. It needs dataDir(), so the base SetUp comes first.
        Files::WriteAtomic(dataDir() / "machine-id", "0123456789abcdef0123456789abcdef\n");
        Platform::Device::SetMachineIdPath(dataDir() / "machine-id");
        echo = Reply::Ok("<html><body>Current IP Address: 203.0.113.9</body></html>");
    }
    void TearDown() override {
        // The start-up objects' holder goes before the base fixture is taken down. Resetting an
        // empty pointer does nothing, which covers a teardown before any Start.
        game_.reset();
        Platform::Device::SetMachineIdPath({});
        NetTest::TearDown();
    }

    // Without the watch the flag is set as its creation would set it.
    StartupScene& Start(bool withWatch = false) {
        if (!withWatch) NetworkController::isDisconnect = false;
        // The echo page is scripted here and not in SetUp, so a test can still replace echo, as
        // long as it does so before calling Start.
        net->On(EchoUrl, echo);
        // Built in place on the heap because the constructor stores the address of its packs
        // member in QuizPacksController::instace; the object must not move afterwards.
        game_ = std::make_unique<StartupScene>(scene(), withWatch);
        return *game_;
    }
    // Whether any line of the log holds the text anywhere.
    bool Logged(const std::string& text) const {
        for (const auto& line : log_->Lines()) {
            if (line.text.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // A missing file reads as "<missing>", which keeps it apart from a file that exists but is
    // empty.
    std::string File(const std::string& name) const {
        return Files::ReadAll(dataDir() / name).value_or("<missing>");
    }
    // A returning user: user.json and the device credential that came with it.
    void WriteUser(int coins = 40, int score = 9, const std::string& packs = "") {
        ASSERT_TRUE(
            Files::WriteAtomic(dataDir() / "user.json", UserReply("57", coins, score, packs)));
        // Without this file the start registers the device instead of loading user.json, so a test
        // of the returning road needs both files.
        ASSERT_TRUE(Files::WriteAtomic(dataDir() / "device-key", Credential57));
    }
    // The Authorization header of the last request to url; "<none>" without one.
    std::string AuthorizationTo(const std::string& url) const {
        const auto requests = net->RequestsTo(url);
        if (requests.empty()) return "<no request>";
        for (const auto& header : requests.back().headers) {
            if (header.name == "Authorization") return header.value;
        }
        return "<none>";
    }
    // Every address asked for but the catalogue's, whose own exchange the catalogue tests cover.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (const auto& r : net->Requests()) {
            if (r.url != CatalogueUrl) urls.push_back(r.url);
        }
        return urls;
    }
    // The frames in which the requests to url were sent, in order.
    std::vector<std::int64_t> SentTo(const std::string& url) const {
        std::vector<std::int64_t> frames;
        // Requests() and SentAt() share one index, the order of sending, so the position of a
        // request also gives its frame.
        for (std::size_t i = 0; i < net->Requests().size(); ++i) {
            if (net->Requests()[i].url == url) frames.push_back(SentAt(i));
        }
        return frames;
    }
    // activeSelf is the object's own switch and takes no account of its parents. That is enough
    // for the indicator, which is switched directly.
    bool Shown(const Platform::GameObject* object) const { return object->activeSelf(); }

    Reply echo = Reply::Ok("");
    // Null until Start, and again after TearDown.
    std::unique_ptr<StartupScene> game_;
};

// ---- First run ----

TEST_F(UserControllerTest, FirstRunRegistersAtOneSecondWithTheseFormBytes) {
    // The form leaves in frame 62, so a reply three frames later is still under way when the test
    // ends there. That is why the indicator is still on and user.json still missing at the end.
    net->On(RegisterUrl, Reply::Ok(UserReply("57", 100, 0)).AfterFrames(3));
    auto& game = Start();
    // The loop makes 60 frames a second: this ends with frame 60, and the single frame after it is
    // 61, where the one-second wait is over.
    Run(1.0);
    EXPECT_TRUE(net->Requests().empty()) << "nothing goes out during the first second";
    Run(1.0 / 60);
    ASSERT_EQ(net->Requests().size(), 1u);
    EXPECT_EQ(SentAt(0), 61);
    EXPECT_FALSE(net->Requests()[0].sync) << "the address lookup must not hold the frame loop";
    EXPECT_EQ(net->Requests()[0].url, EchoUrl);
    EXPECT_TRUE(Shown(game.loadingIndicator)) << "busy while the address is looked up";
    EXPECT_EQ(File("analytics.jsonl"), "<missing>") << "logged when the form goes, not before";
    Run(1.0 / 60);
    ASSERT_EQ(net->Requests().size(), 2u);
    EXPECT_EQ(SentAt(1), 62) << "the form goes in the frame the echo page arrived";
    const auto& form = net->Requests()[1];
    EXPECT_EQ(form.url, RegisterUrl);
    EXPECT_EQ(form.method, Platform::HttpMethod::Post);
    // The whole body is compared, so the order of the fields counts too. QWE789 is what goes out
    // while no push token has been delivered, and the address comes from the echo page set in
    // SetUp.
    EXPECT_EQ(form.body, "identity_id=" + Platform::Device::UniqueIdentifier() +
                             "&token=QWE789&device_type=android&ip_address=203.0.113.9");
    EXPECT_EQ(game.users->ipAddress, "203.0.113.9");
    EXPECT_TRUE(Shown(game.loadingIndicator));
    // Comparing the whole file also proves that this is the one event logged so far.
    EXPECT_EQ(File("analytics.jsonl"), R"({"event":"Quiz_New_User","parameters":{"New_User":1.0}})"
                                       "\n");
    EXPECT_EQ(File("user.json"), "<missing>");
}

TEST_F(UserControllerTest, ATokenDeliveredBeforeTheFirstSecondIsSent) {
    net->On(RegisterUrl, Reply::Ok(UserReply("57", 100, 0)));
    Start();
    // Set after the scene exists, so the form has to read the token when it is put together and
    // not when the controller is created. The ampersands on both sides of the search text pin the
    // whole value.
    PushNotification::pushToken = "fcm-token-1";
    Run(1.1);
    ASSERT_GE(net->RequestsTo(RegisterUrl).size(), 1u);
    EXPECT_NE(net->RequestsTo(RegisterUrl)[0].body.find("&token=fcm-token-1&"), std::string::npos);
}

TEST_F(UserControllerTest, TheReplySavesTheUserThenFetchesStarterListsAndTheCatalogue) {
    net->On(RegisterUrl, Reply::Ok(UserReply("57", 100, 4, PackObject("1", "animals"))));
    net->On(QuestionsUrl, Reply::Ok(QuestionList("101", "CAT")));
    // Two replies for one address are used up in order: the first list request gets question 101,
    // the second gets 201.
    net->On(QuestionsUrl, Reply::Ok(QuestionList("201", "APPLE PIE")));
    std::vector<int> coins, scores;
    // The listeners are added before Start and collect each value announced. The later comparison
    // with a one-element vector therefore also fails if a value is announced twice.
    QuizController::GameplayController::coinsUpdate.Add([&](int c) { coins.push_back(c); });
    QuizController::GameplayController::scoreUpdate.Add([&](int s) { scores.push_back(s); });
    Start();
    Run(1.5);

    EXPECT_EQ(UserData::id, "57");
    EXPECT_EQ(Prefs::GetString(PrefKeys::UserID), "57");
    EXPECT_EQ(UserData::coins, 100);
    EXPECT_EQ(UserData::score, 4);
    EXPECT_EQ(coins, std::vector<int>{100});
    EXPECT_EQ(scores, std::vector<int>{4});
    ASSERT_EQ(UserData::your_packages.size(), 1u);
    EXPECT_EQ(UserData::your_packages[0]->total_attemping, 1);
    // The saved file is written from the parsed user and is not a copy of the reply: it has an
    // empty name, which the reply lacks.
    EXPECT_NE(
        File("user.json").find(R"("data":{"id":"57","name":"","identity_id":"dev","coins":100,)"),
        std::string::npos)
        << File("user.json");

    EXPECT_EQ(Urls(), (std::vector<std::string>{EchoUrl, RegisterUrl, QuestionsUrl, QuestionsUrl}));
    const auto lists = net->RequestsTo(QuestionsUrl);
    // The ids come from dumpPackgeID and the file names from dumpPackgeNames, paired by position:
    // package 1 becomes animals.json and package 2 becomes food.json.
    EXPECT_EQ(lists[0].body, "user_id=57&package_id=1");
    EXPECT_EQ(lists[1].body, "user_id=57&package_id=2");
    const auto listFrames = SentTo(QuestionsUrl);
    EXPECT_EQ(listFrames[1], listFrames[0] + 1)
        << "the second list is asked for when the first arrived";
    EXPECT_NE(File("animals.json").find(R"("question_id":"101")"), std::string::npos);
    EXPECT_NE(File("food.json").find(R"("answer":"APPLE PIE")"), std::string::npos);
    // Lookup in frame 61, form in 62, reply in 63. The logged line starts with the new user id and
    // ends in 0 here; with SaveAnswer at 1 it ends in 1.
    EXPECT_EQ(FrameOf("57\t\t0"), 63);
    EXPECT_EQ(FrameOf("GetTotalPacks"), 63) << "no queued answers: the catalogue at once";
}

TEST_F(UserControllerTest, AFailedOrRefusedStarterListStopsTheChain) {
    struct Case {
        const char* name;
        Reply first;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"transfer error", Reply::Fail("Connection reset by peer"), "Connection reset by peer"},
        {"refused", Reply::Ok(R"({"ResultCode":"0","Message":"Not your pack"})"),
         "Error : Not your pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once, so each round first takes that fixture down and builds
        // a new one. Otherwise requests, log lines, files and preferences of one case would leak
        // into the next.
        TearDown();
        SetUp();
        net->On(RegisterUrl, Reply::Ok(UserReply("57", 100, 0)));
        net->On(QuestionsUrl, c.first);
        auto& game = Start();
        Run(2.0);
        // One request and not two: the second list is asked for only after the first has been
        // stored.
        EXPECT_EQ(net->RequestsTo(QuestionsUrl).size(), 1u);
        EXPECT_TRUE(log_->Contains(c.logged));
        EXPECT_EQ(File("animals.json"), "<missing>");
        EXPECT_EQ(File("food.json"), "<missing>");
        // The two failures differ here: a transfer error switches the indicator off, a refusal
        // leaves it on. The name is turned into a std::string because comparing two char pointers
        // would compare addresses.
        EXPECT_EQ(Shown(game.loadingIndicator), std::string(c.name) != "transfer error");
    }
}

// FindAddress is static and works on text alone, so this test needs neither fixture nor scene.
TEST(UserControllerAddressTest, TheFirstDottedQuadOnTheEchoPage) {
    struct Case {
        const char* page;
        const char* address;
    };
    const std::vector<Case> cases = {
        {"Current IP Address: 203.0.113.9", "203.0.113.9"},
        {"<b>10.0.0.1</b> then 10.0.0.2", "10.0.0.1"},
        {"version 1.2.3 and 999.1.1.1", "999.1.1.1"},
        {"1234.5.6.7 is not one", ""},
        {"a1.2.3.4 is glued to a letter", ""},
        {"no address at all", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuizController::UserController::FindAddress(c.page), c.address) << c.page;
    }
}

TEST_F(UserControllerTest, NoAddressFromTheEchoPageSendsZeroes) {
    struct Case {
        const char* name;
        Reply echo;
        std::int64_t formAt;  // frame
    };
    const std::vector<Case> cases = {
        {"page without address", Reply::Ok("<html>hello</html>"), 62},
        {"echo page down", Reply::Fail("Connection refused"), 62},
        {"echo page error status", Reply::Status(404, "Not Found 1.2.3.4"), 62},
        // The lookup gets 5 s; the frames keep coming meanwhile.
        {"echo page never answers", Reply::Ok("1.2.3.4").AfterSeconds(30.0), 61 + 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Has to come before Start, which is where the echo reply is scripted.
        echo = c.echo;
        auto& game = Start();
        // 420 frames, enough to pass frame 361 of the slowest case while its reply, due after 30
        // s, is still far off.
        Run(7.0);
        ASSERT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
        EXPECT_TRUE(net->RequestsTo(RegisterUrl)[0].body.ends_with("&ip_address=0.0.0.0"));
        EXPECT_EQ(SentAt(1), c.formAt);
        EXPECT_EQ(game.users->ipAddress, "0.0.0.0");
        // Answer returns false for a request that is no longer open, so a page arriving late
        // cannot replace the zeroes.
        EXPECT_FALSE(net->Answer(0, Reply::Ok("1.2.3.4"))) << "the lookup is not pending any more";
    }
}

TEST_F(UserControllerTest, OfflineRegistrationShowsTheNoticeUntilItIsClosedOnline) {
    auto& game = Start();
    // Start marks the game as online, so the flag is changed after it. This works because the
    // registration looks at the flag when its second is over, not at creation.
    NetworkController::isDisconnect = true;
    EXPECT_FALSE(game.popUp->IsShown()) << "hidden when created";
    Run(1.1);
    EXPECT_TRUE(game.popUp->IsShown());
    EXPECT_TRUE(net->Requests().empty()) << "offline: not even the address lookup";

    game.popUp->ClosePopUp();
    Run(2.0);
    EXPECT_TRUE(game.popUp->IsShown()) << "closing while offline does nothing";
    EXPECT_TRUE(net->Requests().empty());

    NetworkController::isDisconnect = false;
    // The reply and the flag are both in place before the notice is closed, since closing it
    // online is what sets the registration off again.
    net->On(RegisterUrl, Reply::Ok(UserReply("57", 100, 0)));
    game.popUp->ClosePopUp();
    const auto closedAt = loop().FrameCount();
    EXPECT_FALSE(game.popUp->IsShown());
    Run(1.1);
    ASSERT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
    // The wait counts from the close and not from the start of the game: a close in frame 186
    // would give the lookup in 246 and the form in 247.
    EXPECT_EQ(SentAt(0), closedAt + 60) << "registration one second after the close";
    EXPECT_EQ(SentAt(1), closedAt + 61);
}

TEST_F(UserControllerTest, AFailedRegistrationHidesTheIndicatorAndIsNotRetried) {
    net->On(RegisterUrl, Reply::Fail("Could not connect to server"));
    auto& game = Start();
    Run(1.1);
    EXPECT_FALSE(Shown(game.loadingIndicator));
    EXPECT_TRUE(log_->Contains("Could not connect to server"));
    // Ten further seconds without a second form show that no timer repeats the registration.
    Run(10.0);
    EXPECT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
    // FrameOf gives -1 for a text that was never logged, so this says the catalogue was not asked
    // for.
    EXPECT_EQ(FrameOf("GetTotalPacks"), -1);
}

TEST_F(UserControllerTest, ARefusedRegistrationChangesNothing) {
    // The transfer succeeds and only the ResultCode refuses. Unlike the failed transfer in the
    // test before, this leaves the indicator on, and the id stays "0", its value before any
    // registration.
    net->On(RegisterUrl, Reply::Ok(R"({"ResultCode":"0","Message":"Device banned"})"));
    auto& game = Start();
    Run(1.5);
    EXPECT_TRUE(log_->Contains("Error : Device banned"));
    EXPECT_TRUE(Shown(game.loadingIndicator)) << "the indicator stays as it is";
    EXPECT_EQ(UserData::id, "0");
    EXPECT_EQ(File("user.json"), "<missing>");
    EXPECT_EQ(FrameOf("GetTotalPacks"), -1);
    EXPECT_TRUE(net->RequestsTo(QuestionsUrl).empty());
}

TEST_F(UserControllerTest, AnEmptyPackListInTheReplyClearsTheOldOne) {
    // An old entry from before the reply. The reply's list has to replace the stored one even when
    // it is empty; merging the two would leave this entry behind.
    UserData::your_packages.push_back(std::make_shared<QuizCore::PackageData>());
    net->On(RegisterUrl, Reply::Ok(UserReply("57", 100, 0)));
    Start();
    Run(1.1);
    EXPECT_TRUE(UserData::your_packages.empty());
}

// ---- Returning user ----

TEST_F(UserControllerTest, AReturningUserLoadsUserJsonWithoutAnyRequest) {
    WriteUser(40, 9, PackObject("1", "animals"));
    // The fixture's text lacks the name member that the game writes itself, so a rewrite during
    // loading would make the later comparison fail.
    const std::string before = File("user.json");
    auto& game = Start();
    Run(1.0);
    EXPECT_EQ(FrameOf("LoadLocalJson"), -1);
    Run(1.0 / 60);
    EXPECT_EQ(FrameOf("LoadLocalJson"), 61);
    EXPECT_EQ(FrameOf("GetTotalPacks"), 61);
    // No lookup was made on this road; the field holds the word local instead of an address.
    EXPECT_EQ(game.users->ipAddress, "local");
    EXPECT_EQ(UserData::id, "57");
    EXPECT_EQ(UserData::coins, 40);
    EXPECT_EQ(UserData::score, 9);
    ASSERT_EQ(UserData::your_packages.size(), 1u);
    Run(2.0);
    // Urls() leaves out the catalogue, so its request may well have gone out. The claim covers the
    // lookup, the registration, the lists and the answers.
    EXPECT_TRUE(Urls().empty());
    EXPECT_EQ(File("user.json"), before) << "loading does not rewrite the file";
}

// An install from before device credentials: its user is served only with one, which the
// registration gives it. The credential is kept beside user.json, for the owner alone, and never
// reaches the log; every API request carries it from then on, other addresses never.
TEST_F(UserControllerTest, AReturningUserWithoutACredentialRegistersForOneAndKeepsIt) {
    WriteUser();
    // Leaves user.json in place without its credential. The start then skips loading the file and
    // registers, which the absent LoadLocalJson line confirms below.
    ASSERT_TRUE(std::filesystem::remove(dataDir() / "device-key"));
    net->On(RegisterUrl, Reply::Ok(UserReplyWithCredential("57", CredentialNew)));
    Start();
    Run(1.5);
    ASSERT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
    EXPECT_EQ(AuthorizationTo(RegisterUrl), "<none>");
    EXPECT_TRUE(log_->Contains("No device credential; the device registers for one"));
    EXPECT_EQ(FrameOf("LoadLocalJson"), -1);
    EXPECT_EQ(UserData::id, "57");
    EXPECT_EQ(File("device-key"), CredentialNew);
    // The mask keeps just the read, write and execute bits, and comparing for equality also rules
    // out access by group or others.
    EXPECT_EQ(std::filesystem::status(dataDir() / "device-key").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(Logged(CredentialNew)) << "the reply is logged without its credential";
    EXPECT_TRUE(Logged(R"("credential":"...")")) << "only blanked out";
    EXPECT_EQ(AuthorizationTo(CatalogueUrl), "Bearer " + CredentialNew);
    EXPECT_EQ(AuthorizationTo(EchoUrl), "<none>") << "the address lookup is not the game's API";
}

// A sign-out deletes the JSON files and leaves device-key: the registration that follows shows
// the account's credential, and the new guest's replaces it.
TEST_F(UserControllerTest, TheRegistrationAfterASignOutReplacesTheCredentialWithTheNewGuests) {
    WriteUser();
    // The reverse of the test before: the credential stays and the user is gone. The device
    // registers again, but this time the request carries the credential it still has.
    ASSERT_TRUE(std::filesystem::remove(dataDir() / "user.json"));
    net->On(RegisterUrl, Reply::Ok(UserReplyWithCredential("58", CredentialNew)));
    Start();
    Run(1.5);
    ASSERT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
    EXPECT_EQ(AuthorizationTo(RegisterUrl), "Bearer " + Credential57);
    EXPECT_EQ(UserData::id, "58");
    EXPECT_EQ(File("device-key"), CredentialNew);
    EXPECT_EQ(AuthorizationTo(CatalogueUrl), "Bearer " + CredentialNew);
}

TEST_F(UserControllerTest, ARefusalOfTheCredentialRegistersAgainAndTakesTheUserItGives) {
    WriteUser();
    ASSERT_TRUE(Files::WriteAtomic(dataDir() / "StoreData.json", Queue));
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    net->On(AnswerUrl, Reply::Status(403, R"({"ResultCode":0,"Message":"user 57 has been )"
                                          R"(merged into an account; register again"})"));
    // The second reply for this address: the first sending of the queue meets the 403, the one
    // after the new registration is accepted.
    net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Answers stored"})"));
    net->On(RegisterUrl, Reply::Ok(UserReplyWithCredential("58", CredentialNew)));
    Start();
    // 63 frames: the queue leaves in frame 61 and is refused a frame later. Stopping here shows
    // that it is not sent again before the registration has given an answer.
    Run(1.0 + 3.0 / 60);
    ASSERT_EQ(net->RequestsTo(AnswerUrl).size(), 1u);
    EXPECT_EQ(AuthorizationTo(AnswerUrl), "Bearer " + Credential57);
    Run(1.0);
    ASSERT_EQ(net->RequestsTo(RegisterUrl).size(), 1u) << "one registration for the refusal";
    EXPECT_EQ(AuthorizationTo(RegisterUrl), "Bearer " + Credential57)
        << "the device shows the credential it has, which may adopt an account";
    EXPECT_EQ(UserData::id, "58");
    EXPECT_EQ(File("device-key"), CredentialNew);
    EXPECT_EQ(net->RequestsTo(AnswerUrl).size(), 2u) << "the kept queue is sent again";
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0) << "and taken, as the new user";
    // The file was queued under 57. The resend has to carry the new id, as a number without
    // quotes, since the credential now belongs to user 58.
    EXPECT_NE(net->RequestsTo(AnswerUrl).back().body.find(R"("user_id":58)"), std::string::npos)
        << net->RequestsTo(AnswerUrl).back().body;
}

TEST_F(UserControllerTest, ReturningWithQueuedAnswersOnlineResendsTheFileThenTheCatalogue) {
    WriteUser(40, 9);
    ASSERT_TRUE(Files::WriteAtomic(dataDir() / "StoreData.json", Queue));
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    // The delay of 20 frames keeps the report open past frame 61, so the check of the queue in
    // memory runs before delivery empties it.
    net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1})").AfterFrames(20));
    net->On(CoinsUrl, Reply::Ok(R"({"ResultCode":1,"response":{"coins":40}})").AfterFrames(2));
    Start();
    Run(1.0 + 1.0 / 60);
    EXPECT_EQ(FrameOf("57\t\t1"), 61);
    EXPECT_EQ(StoreUserQuestion::storeAnswerArray.size(), 2u) << "the queue is in memory first";

    Run(1.0);
    ASSERT_EQ(Urls(), (std::vector<std::string>{AnswerUrl, CoinsUrl}));
    EXPECT_EQ(net->Requests()[0].body, Queue) << "the file's text goes out unchanged";
    // Coins and score are the 40 and 9 loaded from user.json. The spaces around the colons are
    // part of the expected text, since the body is compared as a whole.
    EXPECT_EQ(net->Requests()[1].body, R"({"user_id" : 57,"coins" : 40,"score" : 9})");
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
    EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
    EXPECT_EQ(File("StoreData.json"), "<missing>") << "delivered, so no longer kept";
    // The coin reply lands 2 frames after its post, which left when the report's reply came.
    const std::int64_t coinReply = SentAt(1) + 2;
    // In numbers: the report leaves in frame 61 and is answered in 81, the coin post leaves in 81
    // and is answered in 83, and the catalogue follows 30 frames later, in 113.
    EXPECT_EQ(FrameOf("GetTotalPacks"), coinReply + 30) << "half a second after the coin reply";
}

TEST_F(UserControllerTest, ReturningWithQueuedAnswersOfflineLoadsThemAndGoesOn) {
    WriteUser();
    ASSERT_TRUE(Files::WriteAtomic(dataDir() / "StoreData.json", Queue));
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    Start();
    NetworkController::isDisconnect = true;
    Run(1.0 + 1.0 / 60);
    ASSERT_EQ(StoreUserQuestion::storeAnswerArray.size(), 2u);
    EXPECT_EQ(StoreUserQuestion::storeAnswerArray[1]->answer[0]->question_id, "102");
    EXPECT_TRUE(log_->Contains("Stored answers: 2"));
    Run(0.5);
    // Offline there is no reply to wait for, so the half second counts from the load in frame 61.
    EXPECT_EQ(FrameOf("GetTotalPacks"), 61 + 30);
    // This looks at all requests, the catalogue's included: GetTotalPacks is reached and logged,
    // but nothing is sent while offline.
    EXPECT_TRUE(net->Requests().empty());
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
    EXPECT_EQ(File("StoreData.json"), Queue);
}

TEST_F(UserControllerTest, AFailedResendKeepsTheQueueAndStillLoadsTheCatalogue) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // Only a readable reply with ResultCode 1 counts as delivery. A transfer error, an error
    // status, another code, text that is not JSON and a missing code all have to leave the file,
    // the key and the queue in memory as they were.
    const std::vector<Case> cases = {
        {"transfer error", Reply::Fail("Connection refused").AfterFrames(1)},
        {"server error status", Reply::Status(503, R"({"ResultCode":0})").AfterFrames(1)},
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Unknown user"})").AfterFrames(1)},
        {"refused as digit text",
         Reply::Ok(R"({"ResultCode":"3","Message":"Busy"})").AfterFrames(1)},
        {"unreadable reply", Reply::Ok("<html>proxy login</html>").AfterFrames(1)},
        {"no ResultCode", Reply::Ok(R"({"Message":"stored"})").AfterFrames(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WriteUser();
        ASSERT_TRUE(Files::WriteAtomic(dataDir() / "StoreData.json", Queue));
        Prefs::SetInt(PrefKeys::SaveAnswer, 1);
        net->On(AnswerUrl, c.reply);
        Start();
        Run(1.0 + 2.0 / 60);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
        EXPECT_EQ(File("StoreData.json"), Queue) << "nothing is added or dropped";
        // Still two entries: a failed resend must not load the file a second time on top of what
        // is already in memory.
        EXPECT_EQ(StoreUserQuestion::storeAnswerArray.size(), 2u);
        Run(0.5);
        // The report leaves in frame 61 and its answer comes in 62, and half a second after that
        // the start goes on. Coins are posted only after a report that was accepted.
        EXPECT_EQ(FrameOf("GetTotalPacks"), 62 + 30);
        EXPECT_TRUE(net->RequestsTo(CoinsUrl).empty());
    }
}

TEST_F(UserControllerTest, TheResendHasNoWatchdog) {
    WriteUser();
    ASSERT_TRUE(Files::WriteAtomic(dataDir() / "StoreData.json", Queue));
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    // Sent in frame 61, this reply is due around frame 781. The first check is at frame 600, and
    // the run ends at 840, which leaves room for the coin reply and the half second after it. The
    // address lookup, by contrast, is given up after 5 s.
    net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1})").AfterSeconds(12.0));
    net->On(CoinsUrl, Reply::Ok(R"({"ResultCode":1,"response":{"coins":40}})"));
    Start();
    Run(10.0);
    EXPECT_EQ(FrameOf("GetTotalPacks"), -1) << "still waiting for the resend";
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
    Run(4.0);
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
    EXPECT_NE(FrameOf("GetTotalPacks"), -1);
}

TEST_F(UserControllerTest, SaveAnswerWithoutStoreDataClearsTheKeyAndGoesOn) {
    WriteUser();
    // The key claims a queue but there is no file. The key has to be cleared, or each later start
    // would look for the file again. With nothing to send, the catalogue follows in the same
    // frame, without the half second.
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    Start();
    Run(1.0 + 1.0 / 60);
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
    EXPECT_EQ(FrameOf("GetTotalPacks"), 61);
    EXPECT_TRUE(Urls().empty());
}

TEST_F(UserControllerTest, ADamagedStoreDataIsKeptAsideAndTheStartGoesOn) {
    WriteUser();
    // Cut off in the middle of a key, so it cannot be parsed. The text moves unchanged to the
    // .broken name, and with the key cleared the start carries on as if nothing were queued.
    ASSERT_TRUE(Files::WriteAtomic(dataDir() / "StoreData.json", "{\"user_id\":57,\"answer_ar"));
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    Start();
    Run(1.0 + 1.0 / 60);
    EXPECT_EQ(File("StoreData.json.broken"), "{\"user_id\":57,\"answer_ar");
    EXPECT_EQ(File("StoreData.json"), "<missing>");
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
    EXPECT_EQ(FrameOf("GetTotalPacks"), 61);
}

TEST_F(UserControllerTest, ADamagedUserJsonIsKeptAsideAndTheDeviceRegistersAnew) {
    struct Case {
        const char* name;
        std::string file;
    };
    // The first is not valid JSON. The others parse but are no usable user: data is missing, coins
    // is not a number, or the ResultCode is a refusal. All of them take the same road.
    const std::vector<Case> cases = {
        {"cut short", R"({"ResultCode":"1","Message":"Packages list","data":{"id":"5)"},
        {"no data", R"({"ResultCode":"1","Message":"Packages list"})"},
        {"coins not a number",
         R"({"ResultCode":"1","Message":"m","data":{"id":"5",)"
         R"("identity_id":"d","coins":"lots","score":"1","your_packages":[]}})"},
        {"refusal envelope", R"({"ResultCode":"0","Message":"m"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(Files::WriteAtomic(dataDir() / "user.json", c.file));
        // The credential must be there, or the device would register for want of one and never
        // read the damaged file.
        ASSERT_TRUE(Files::WriteAtomic(dataDir() / "device-key", Credential57));
        net->On(RegisterUrl, Reply::Ok(UserReply("58", 100, 0)));
        Start();
        Run(1.0 + 2.0 / 60);
        EXPECT_EQ(File("user.json.broken"), c.file);
        ASSERT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
        EXPECT_EQ(SentAt(0), 61) << "the registration starts in the frame of the load";
        EXPECT_EQ(SentAt(1), 62);
        Run(0.1);
        EXPECT_EQ(UserData::id, "58");
        // The new user is saved under the usual name, next to the damaged text kept as
        // user.json.broken.
        EXPECT_NE(File("user.json").find(R"("id":"58")"), std::string::npos);
        EXPECT_NE(FrameOf("GetTotalPacks"), -1);
    }
}

// ---- Flags set at creation and on the first frame ----

TEST_F(UserControllerTest, TheTutorialFlagAndTheStarterUnpackingFollowThePreferences) {
    struct Case {
        int appOpen;
        int defaultDownload;
        bool tutorial;
    };
    for (const Case& c : {Case{0, 0, true}, Case{1, 0, false}, Case{1, 1, false}}) {
        TearDown();
        SetUp();
        Prefs::SetInt(PrefKeys::AppOpen, c.appOpen);
        Prefs::SetInt(PrefKeys::DefaultDonwload, c.defaultDownload);
        Start();
        // Checked before any frame has run, so the flag has to be set when the scene is created.
        // It depends on AppOpen alone: 0 means tutorial, 1 means none.
        EXPECT_EQ(QuizCore::UserGameData::isTutorialStart, c.tutorial) << "AppOpen " << c.appOpen;
        Run(1.0 / 60);
        // One frame is enough to bring the key to 1, and a key that was already 1 stays so.
        EXPECT_EQ(Prefs::GetInt(PrefKeys::DefaultDonwload), 1);
    }
}

TEST_F(UserControllerTest, TheRegistrationWaitsForTheFirstProbesOutcome) {
    struct Case {
        const char* name;
        std::optional<Reply> probe;  // none: the probe never answers
        std::int64_t decidedAt;      // frame
        bool offline;
    };
    // An answer three frames after frame 61 gives 64. The two pages differ only in their size
    // argument, 500 against 600, so a probe that succeeds as a transfer can still read as offline.
    // Without an answer the wait ends after 15 s, or 900 frames, in frame 961.
    const std::vector<Case> cases = {
        {"probe fails", Reply::Fail("Network is unreachable").AfterFrames(3), 64, true},
        {"probe page too short", ProbePage(500).AfterFrames(3), 64, true},
        {"probe succeeds", ProbePage(600).AfterFrames(3), 64, false},
        // No longer than the client's connect time-out; no outcome by then reads as offline.
        {"probe never answers", std::nullopt, 61 + 15 * 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Without a reply no answer is scripted, and the probe simply stays open.
        if (c.probe) net->On(ProbeUrl, *c.probe);
        net->On(RegisterUrl, Reply::Ok(UserReply("57", 100, 0)));
        auto& game = Start(true);
        Run(1.0 + 1.0 / 60);
        EXPECT_TRUE(Shown(game.loadingIndicator)) << "busy while the probe is out";
        EXPECT_FALSE(game.popUp->IsShown());
        // Frame 61 has been run, so this stops one frame short of the decision: 64 - 62 = 2 more
        // frames end at 63. The single frame run afterwards is the deciding one.
        Run(static_cast<double>(c.decidedAt - 62) / 60);
        EXPECT_TRUE(net->RequestsTo(EchoUrl).empty())
            << "still waiting in frame " << c.decidedAt - 1;
        EXPECT_TRUE(Shown(game.loadingIndicator));
        Run(1.0 / 60);
        EXPECT_EQ(game.popUp->IsShown(), c.offline);
        if (c.offline) {
            EXPECT_FALSE(Shown(game.loadingIndicator)) << "the busy veil would hide Try again";
            Run(2.0);
            EXPECT_TRUE(net->RequestsTo(EchoUrl).empty());
            EXPECT_TRUE(net->RequestsTo(RegisterUrl).empty());
            EXPECT_EQ(File("analytics.jsonl"), "<missing>");
        } else {
            ASSERT_EQ(net->RequestsTo(EchoUrl).size(), 1u);
            // The lookup left in the deciding frame; its page arrives in the next, and the form
            // goes with it.
            Run(1.0 / 60);
            EXPECT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
        }
    }
}

TEST_F(UserControllerTest, ALaterRegistrationDoesNotWaitForAProbe) {
    // After the first probe the flag is known: Try again and a logout register one second later.
    net->On(ProbeUrl, ProbePage(600));
    net->On(RegisterUrl, Reply::Ok(UserReply("57", 100, 0)));
    auto& game = Start(true);
    Run(1.5);
    ASSERT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
    // The first registration has saved the user by now. With the file gone, the check below finds
    // no returning user and registers the device again.
    std::filesystem::remove(dataDir() / "user.json");
    game.users->CheckUserAlreadyPlayed();
    const auto checkedAt = loop().FrameCount();
    Run(1.1);
    std::vector<std::int64_t> lookups;
    for (std::size_t i = 0; i < net->Requests().size(); ++i) {
        if (net->Requests()[i].url == EchoUrl) lookups.push_back(SentAt(i));
    }
    ASSERT_EQ(lookups.size(), 2u);
    // Exactly one second after the check, with nothing added for a probe. The probe's own requests
    // are in the list too, so only the lookups are collected.
    EXPECT_EQ(lookups[1], checkedAt + 60);
    EXPECT_EQ(net->RequestsTo(RegisterUrl).size(), 2u);
}

TEST_F(UserControllerTest, AUserJsonWithoutARegisteredIdRegistersTheDevice) {
    // In turn: zero, empty, a sign, letters, leading zeros, a fraction, a leading space, and a
    // number too large for 32 bits. The file is valid JSON in each case.
    for (const char* id : {"0", "", "-4", "abc", "007", "5.5", " 57", "99999999999"}) {
        SCOPED_TRACE(std::string("id \"") + id + "\"");
        TearDown();
        SetUp();
        ASSERT_TRUE(Files::WriteAtomic(dataDir() / "user.json", UserReply(id, 3, 2)));
        net->On(RegisterUrl, Reply::Ok(UserReply("58", 100, 0)));
        Start();
        Run(1.0 + 2.0 / 60);
        ASSERT_EQ(net->RequestsTo(RegisterUrl).size(), 1u);
        EXPECT_EQ(SentAt(0), 61);
        // The form left in frame 62; these few frames let its reply arrive and the new user
        // replace the one in the file.
        Run(0.1);
        EXPECT_EQ(UserData::id, "58");
        EXPECT_NE(File("user.json").find(R"("id":"58")"), std::string::npos);
        EXPECT_EQ(File("user.json.broken"), "<missing>") << "not damaged, only not registered";
        EXPECT_NE(FrameOf("GetTotalPacks"), -1);
    }
}

TEST_F(UserControllerTest, AnswersQueuedBeforeRegistrationGoOutWithTheRegisteredId) {
    std::string unregistered = Queue;
    // Replaces the two characters of the first "57", so the queue says "user_id":0. The expected
    // text gets 58 at the same place, and the two differ in nothing else.
    unregistered.replace(unregistered.find("57"), 2, "0");
    std::string registered = Queue;
    registered.replace(registered.find("57"), 2, "58");
    // Both ways of having no registered user, with and without a file, must end in the same
    // requests.
    for (bool userFile : {true, false}) {
        SCOPED_TRACE(userFile ? "user.json with id 0" : "no user.json");
        TearDown();
        SetUp();
        if (userFile) {
            ASSERT_TRUE(Files::WriteAtomic(dataDir() / "user.json", UserReply("0", 0, 2)));
        }
        ASSERT_TRUE(Files::WriteAtomic(dataDir() / "StoreData.json", unregistered));
        Prefs::SetInt(PrefKeys::SaveAnswer, 1);
        net->On(RegisterUrl, Reply::Ok(UserReply("58", 100, 0)));
        net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1})"));
        net->On(CoinsUrl, Reply::Ok(R"({"ResultCode":1,"response":{"coins":100}})"));
        Start();
        Run(2.0);
        ASSERT_EQ(net->RequestsTo(AnswerUrl).size(), 1u);
        EXPECT_EQ(net->RequestsTo(AnswerUrl)[0].body, registered);
        ASSERT_EQ(net->RequestsTo(CoinsUrl).size(), 1u);
        // Coins and score come from the registration reply, 100 and 0, and not from the 0 and 2 in
        // the user.json of the first round.
        EXPECT_EQ(net->RequestsTo(CoinsUrl)[0].body,
                  R"({"user_id" : 58,"coins" : 100,"score" : 0})");
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
        EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
        EXPECT_NE(FrameOf("GetTotalPacks"), -1);
    }
}

}  // namespace
