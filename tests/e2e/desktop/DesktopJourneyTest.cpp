// The game binary in a real window under Xvfb, played with real X input (xdotool) against the
// real server from a fresh data directory: the whole way a new player goes, with a screenshot of
// every screen and the server's records checked at the end; and the same way killed with SIGKILL
// at random moments and started again, every file of the data directory checked after each kill.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/desktop/DesktopSession.h"
#include "platform/render/Picture.h"
#include "support/HttpLoopbackServer.h"
#include "support/ScreenShots.h"

namespace {

namespace fs = std::filesystem;
using Testing::DesktopSession;
using Json = nlohmann::json;

// The pack bought on the way: the cheapest one that costs coins.
struct PaidPack {
    std::string id;
    std::string slug;
    long long price = 0;
    std::vector<std::string> questionIds;
};

// Between the game and the real server: every request is passed on as it came and its reply
// passed back, except the one request to a path it is told to hold, which it keeps (never passed
// on) or whose reply it keeps (passed on, the server's reply never passed back) until it stops.
class FaultProxy {
  public:
    enum class Hold { None, Request, Reply };

    explicit FaultProxy(int upstreamPort)
        : upstream_(upstreamPort),
          server_([this](Testing::HttpLoopbackServer::Exchange& e) { Serve(e); }) {}

    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(server_.Port()); }
    // The next request whose target holds `path` is held as `hold`.
    void Arm(const std::string& path, Hold hold) {
        std::lock_guard lock(mutex_);
        path_ = path;
        hold_ = hold;
        held_ = false;
    }
    // Waits until a request has been held; false when none came in time.
    bool WaitHeld(double seconds) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [&] { return held_; });
    }

  private:
    void Serve(Testing::HttpLoopbackServer::Exchange& e) {
        Hold hold = Hold::None;
        {
            std::lock_guard lock(mutex_);
            if (hold_ != Hold::None && !held_ &&
                e.request.target.find(path_) != std::string::npos) {
                hold = hold_;
                if (hold == Hold::Request) held_ = true;
            }
        }
        if (hold == Hold::Request) {
            changed_.notify_all();
            e.WaitForStop(std::chrono::minutes(10));
            e.Close();
            return;
        }
        const std::string reply = Forward(e.request);
        if (hold == Hold::Reply) {
            {
                std::lock_guard lock(mutex_);
                held_ = true;
            }
            changed_.notify_all();
            e.WaitForStop(std::chrono::minutes(10));
            e.Close();
            return;
        }
        e.Write(reply);
        e.Close();
    }
    // The request sent on to the server on a connection of its own; the server's whole reply.
    std::string Forward(const Testing::HttpLoopbackServer::Request& request) const {
        std::string out = request.method + " " + request.target + " HTTP/1.1\r\n";
        for (const auto& header : request.headers) {
            std::string name = header.name;
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name != "connection") out += header.name + ": " + header.value + "\r\n";
        }
        out += "Connection: close\r\n\r\n" + request.body;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(upstream_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            std::string_view rest = out;
            while (!rest.empty()) {
                const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
                if (n <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            char buffer[16384];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                reply.append(buffer, static_cast<std::size_t>(n));
        }
        if (fd >= 0) ::close(fd);
        return reply;
    }

    int upstream_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string path_;
    Hold hold_ = Hold::None;
    bool held_ = false;
    Testing::HttpLoopbackServer server_;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a player types for an answer: its letters in lower case, no spaces.
std::string Typed(const std::string& answer) {
    std::string typed;
    for (const char c : answer)
        if (c != ' ') typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return typed;
}

// One number from a database the server has open beside us; -1 when there is none.
long long Scalar(const fs::path& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return value;
}

std::set<std::string> Rows(const fs::path& db, const std::string& sql) {
    std::set<std::string> rows;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const unsigned char* text = sqlite3_column_text(statement, i);
                    row += (i ? "|" : "") +
                           std::string(text ? reinterpret_cast<const char*>(text) : "");
                }
                rows.insert(row);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return rows;
}

class DesktopJourneyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = DesktopSession::Missing(); !missing.empty())
            GTEST_SKIP() << "no desktop journey here: " << missing;
        session_ = std::make_unique<DesktopSession>();
        const fs::path source = DesktopSession::SourceDir();
        const Json catalogue =
            Json::parse(ReadFile(source / "content" / "build" / "catalogue.json"));
        long long cheapest = -1;
        for (const Json& pack : catalogue.at("packs")) {
            for (const Json& q : pack.at("questions"))
                answers_[q.at("question_id").get<std::string>()] =
                    q.at("answer").get<std::string>();
            const long long price = pack.at("package_price").get<long long>();
            // The journey types its answers on a US keyboard, so it buys an English pack: the
            // cheapest of them, which the list shows near its top.
            const bool english = pack.value("language", std::string("en")) == "en";
            if (english && price > 0 && (cheapest < 0 || price < cheapest)) {
                cheapest = price;
                paid_.id = pack.at("package_id").get<std::string>();
                paid_.slug = pack.at("package_slug").get<std::string>();
                paid_.price = price;
                paid_.questionIds.clear();
                for (const Json& q : pack.at("questions"))
                    paid_.questionIds.push_back(q.at("question_id").get<std::string>());
            }
        }
        const Json tutorial =
            Json::parse(ReadFile(source / "assets" / "tutorial" / "tutorial.json"));
        for (const Json& q : tutorial.at("questions"))
            answers_[q.at("question_id").get<std::string>()] = q.at("answer").get<std::string>();
        ASSERT_FALSE(paid_.id.empty()) << "no paid pack in the content";
    }

    DesktopSession& S() { return *session_; }
    fs::path Db() const { return session_->serverDatabase(); }

    // Saves the screen as journey-NN-name.png and publishes it (scripts/screens).
    void Shot(const std::string& name) {
        // Two digits at least, so the files sort in the journey's order.
        std::string number = std::to_string(++shotCount_);
        if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
        const std::string file = "journey-" + number + "-" + name + ".png";
        ASSERT_TRUE(S().Screenshot(shots_.Path(file))) << "no screenshot " << file;
        shots_.Publish(file);
    }

    // The pool of the question on the board takes letters: reachable as logged after the
    // question came, so a pool of the question before is never typed into.
    bool BoardTakesLetters(double seconds = 20) {
        const auto end = DesktopSession::Clock::now() +
                         std::chrono::duration_cast<DesktopSession::Clock::duration>(
                             std::chrono::duration<double>(seconds));
        while (DesktopSession::Clock::now() < end && S().Running()) {
            S().Poll();
            if (S().FindContaining("/LetterPool/question") && S().ControlsAge() > 0.15 &&
                S().ControlsLine() > S().QuestionLine())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The first hint's letter has landed: the pool holds only the answer's other letters and has
    // held still. A letter typed before that is taken back when the hint lands, as the game takes
    // back every letter placed while the hint's coins are posted, so typing must wait for it.
    bool FirstHintLanded(double seconds = 20) {
        const auto it = answers_.find(S().CurrentQuestion());
        if (it == answers_.end()) return false;
        const std::size_t left = Typed(it->second).size() - 1;
        const auto end = DesktopSession::Clock::now() +
                         std::chrono::duration_cast<DesktopSession::Clock::duration>(
                             std::chrono::duration<double>(seconds));
        while (DesktopSession::Clock::now() < end && S().Running()) {
            S().Poll();
            std::size_t pool = 0;
            for (const DesktopSession::Control& c : S().Controls())
                pool += c.path.find("/LetterPool/question") != std::string::npos;
            if (pool == left && S().ControlsAge() > 0.15) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Types the answer of the question on the board, less the letters a hint has placed.
    ::testing::AssertionResult TypeAnswer(std::size_t placedByHint = 0) {
        const std::string id = S().CurrentQuestion();
        const auto it = answers_.find(id);
        if (it == answers_.end())
            return ::testing::AssertionFailure() << "no answer known for question \"" << id << "\"";
        S().Type(Typed(it->second).substr(placedByHint));
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<DesktopSession> session_;
    Testing::ScreenShots shots_;
    int shotCount_ = 0;
    std::map<std::string, std::string> answers_;
    PaidPack paid_;
};

// --- the whole journey
// -----------------------------------------------------------------------------

TEST_F(DesktopJourneyTest, ANewPlayerGoesTheWholeWayInAWindow) {
    DesktopSession& s = S();
    s.Launch();
    const auto drawn = [&] {
        for (int i = 0; i < 500; ++i) {
            if (s.ScreenDrawn()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_GE(s.WaitLine("screen: LoadingView", 20), 0) << "no splash\n" << s.Tail();
    ASSERT_TRUE(drawn()) << "the splash never reached the screen";
    Shot("splash");

    // The tutorial: its three questions, the first waiting for a reveal tile to be opened.
    for (const char* id : {"9901", "9902", "9903"}) {
        ASSERT_GE(s.WaitLine(std::string("question: ") + id, 20, 0), 0) << s.Tail();
        if (std::string(id) == "9901") {
            ASSERT_TRUE(s.WaitControl("AnswerImage/Reveal0", 20)) << s.Tail();
            ASSERT_FALSE(s.Find("LetterPool/question0"))
                << "the pool takes letters before a reveal";
            Shot("tutorial-hand");
            ASSERT_TRUE(s.Click("AnswerImage/Reveal0"));
        }
        ASSERT_TRUE(BoardTakesLetters()) << "tutorial question " << id << "\n" << s.Tail();
        Shot(std::string("tutorial-") + id);
        ASSERT_TRUE(TypeAnswer());
    }

    // The daily reward over the pack list, collected with Enter.
    ASSERT_TRUE(s.WaitControl("Card/Collect", 20)) << "no daily reward\n" << s.Tail();
    Shot("daily-reward");
    s.Key("Return");
    ASSERT_TRUE(s.WaitControl("NewPacks/Pack " + paid_.id, 20)) << s.Tail();
    ASSERT_FALSE(s.Find("Card/Collect"));
    Shot("pack-list");

    // A paid pack: its detail screen, bought, downloaded, opened on its first question.
    ASSERT_TRUE(s.Click("NewPacks/Pack " + paid_.id));
    ASSERT_TRUE(s.WaitControl("Card/UnlockAndPlay", 20)) << s.Tail();
    Shot("pack-details");
    const std::size_t beforeBuy = s.Lines().size();
    ASSERT_TRUE(s.Click("Card/UnlockAndPlay"));
    ASSERT_GE(s.WaitLine("screen: DownloadProgressView", 20, beforeBuy), 0) << s.Tail();
    Shot("download");
    ASSERT_GE(s.WaitLine("question: " + paid_.questionIds.at(0), 30, beforeBuy), 0) << s.Tail();
    ASSERT_TRUE(BoardTakesLetters()) << s.Tail();
    Shot("board");
    EXPECT_EQ(Scalar(Db(), "SELECT count(*) FROM user_packs WHERE user_id = 1 AND pack_id = '" +
                               paid_.id + "'"),
              1)
        << "the server has no unlock";

    // A hint places the first letter; the rest typed.
    ASSERT_TRUE(s.Click("BottomBar/HintCoins"));
    ASSERT_TRUE(FirstHintLanded()) << s.Tail();
    Shot("hint");
    std::size_t from = s.Lines().size();
    ASSERT_TRUE(TypeAnswer(1));
    ASSERT_GE(s.WaitLine("question: " + paid_.questionIds.at(1), 20, from), 0)
        << "the answer after the hint was not taken\n"
        << s.Tail();

    // A skip, confirmed.
    ASSERT_TRUE(s.Click("BottomBar/Skip", 20));
    ASSERT_TRUE(s.WaitControl("GamePlayPopUp/Card/Buttons/ActionButton", 20)) << s.Tail();
    Shot("skip");
    from = s.Lines().size();
    ASSERT_TRUE(s.Click("GamePlayPopUp/Card/Buttons/ActionButton"));
    ASSERT_GE(s.WaitLine("question: " + paid_.questionIds.at(2), 20, from), 0) << s.Tail();

    // Every other question typed on the keyboard alone; the pack's end.
    for (std::size_t i = 2; i < paid_.questionIds.size(); ++i) {
        ASSERT_EQ(s.CurrentQuestion(), paid_.questionIds[i]);
        ASSERT_TRUE(BoardTakesLetters()) << "question " << paid_.questionIds[i] << "\n" << s.Tail();
        if (i == 3) Shot("typing");
        from = s.Lines().size();
        ASSERT_TRUE(TypeAnswer());
        if (i + 1 < paid_.questionIds.size()) {
            ASSERT_GE(s.WaitLine("question: " + paid_.questionIds[i + 1], 20, from), 0)
                << "the answer to " << paid_.questionIds[i] << " was not taken\n"
                << s.Tail();
        }
    }
    ASSERT_TRUE(s.WaitControl("Okay", 20)) << "no end of the pack\n" << s.Tail();
    Shot("pack-complete");
    ASSERT_TRUE(s.Click("Okay"));
    ASSERT_TRUE(s.WaitControl("Header/Store", 20)) << s.Tail();

    // The quiz of the day: typed in, and its "Well done!" closed with a click, as a player does.
    from = s.Lines().size();
    ASSERT_TRUE(s.Click("QuizOfDayRow/QuizOfDay", 20)) << s.Tail();
    ASSERT_TRUE(BoardTakesLetters()) << "no quiz of the day on the board\n" << s.Tail();
    std::string quizAnswer;
    const std::regex quizReply(R"re("Message":"Quiz of the day".*"answer":"([^"]+)")re");
    for (std::size_t i = from; i < s.Lines().size() && quizAnswer.empty(); ++i) {
        std::smatch m;
        if (std::regex_search(s.Lines()[i], m, quizReply)) quizAnswer = m[1];
    }
    ASSERT_FALSE(quizAnswer.empty()) << "no quiz of the day in the log\n" << s.Tail();
    s.Type(Typed(quizAnswer));
    ASSERT_GE(s.WaitLine("{\"ResultCode\":1,\"Message\":\"Quiz answer stored\"", 20, from), 0)
        << s.Tail();
    ASSERT_TRUE(s.WaitControl("CompletePopUp/Card/Okay", 20)) << "\"Well done!\" takes no click\n"
                                                              << s.Tail();
    ASSERT_TRUE(s.Click("CompletePopUp/Card/Okay"));
    ASSERT_TRUE(s.WaitControl("Header/Store", 20)) << "never back on the list\n" << s.Tail();

    // The coin store's video: it pays at its end, and closes.
    ASSERT_TRUE(s.Click("Header/Store"));
    ASSERT_TRUE(s.WaitControl("VideoOffer/WatchVideo", 20)) << s.Tail();
    Shot("coin-store");
    from = s.Lines().size();
    ASSERT_TRUE(s.Click("VideoOffer/WatchVideo"));
    ASSERT_TRUE(s.WaitControl("HouseAdCard/Canvas/ViewContent/SafeArea/Card/Close", 20))
        << s.Tail();
    Shot("video");
    ASSERT_GE(s.WaitLine("HandleRewardedAdOpening", 20, from), 0) << s.Tail();
    ASSERT_GE(s.WaitLine("{\"ResultCode\":1,\"Message\":\"Reward points updated\"", 20, from), 0)
        << "the video never paid\n"
        << s.Tail();
    ASSERT_TRUE(s.Click("HouseAdCard/Canvas/ViewContent/SafeArea/Card/Close"));
    ASSERT_TRUE(s.WaitControl("BuyCoinsView/Canvas/ViewContent/SafeArea/Card/Back", 20));
    s.Key("Escape");

    // Settings: an account made and signed in to, sound off, signed out.
    ASSERT_TRUE(s.Click("Header/Settings"));
    ASSERT_TRUE(s.WaitControl("LoginButtons/Google", 20)) << s.Tail();
    Shot("settings");
    ASSERT_TRUE(s.Click("LoginButtons/Google"));
    ASSERT_TRUE(s.Click("SignInSheetView/Card/Switch"));
    ASSERT_TRUE(s.Click("NameRow/Name"));
    s.Type("Ana");
    ASSERT_TRUE(s.Click("EmailRow/Email"));
    s.Type("ana@example.org");
    ASSERT_TRUE(s.Click("PasswordRow/Password"));
    s.Type("correct horse");
    Shot("sign-in");
    from = s.Lines().size();
    ASSERT_TRUE(s.Click("SignInSheetView/Card/Submit"));
    ASSERT_TRUE(s.WaitControl("LogOut/SignOut", 20)) << "not signed in\n" << s.Tail();
    ASSERT_TRUE(s.Click("SettingsView/Canvas/ViewContent/SafeArea/SoundRow"));
    ASSERT_TRUE(s.WaitSettled(20));
    Shot("signed-in-sound-off");
    ASSERT_TRUE(s.Click("LogOut/SignOut"));
    ASSERT_TRUE(
        s.WaitControl("ModalView/Canvas/ViewContent/SafeArea/Dialog/Card/Buttons/ActionButton", 20))
        << s.Tail();
    Shot("sign-out");
    from = s.Lines().size();
    ASSERT_TRUE(s.Click("ModalView/Canvas/ViewContent/SafeArea/Dialog/Card/Buttons/ActionButton"));
    ASSERT_GE(s.WaitLine("{\"ResultCode\":1,\"Message\":\"User registered\"", 20, from), 0)
        << "no fresh guest after signing out\n"
        << s.Tail();
    ASSERT_TRUE(s.WaitControl("LoginButtons/Google", 20)) << s.Tail();

    // Quit: Escape to the list, Escape asks, Enter says yes.
    s.Key("Escape");
    ASSERT_TRUE(s.WaitControl("Header/Store", 20)) << s.Tail();
    s.Key("Escape");
    ASSERT_TRUE(
        s.WaitControl("ModalView/Canvas/ViewContent/SafeArea/Dialog/Card/Buttons/ActionButton", 20))
        << s.Tail();
    Shot("quit");
    s.Key("Return");
    const std::optional<int> status = s.WaitExit(15);
    ASSERT_TRUE(status.has_value()) << "the game did not quit\n" << s.Tail();
    EXPECT_EQ(*status, 0) << s.Tail();

    // The server's records: the account kept the pack, its answers, score and coins as the
    // game was last told them; signing out left a fresh guest.
    long long toldCoins = -1, toldScore = -1;
    const std::regex told(R"re("response":\{"user_id":"1","coins":(\d+),"score":(\d+)\})re");
    for (const std::string& line : s.Lines()) {
        std::smatch m;
        if (std::regex_search(line, m, told)) {
            toldCoins = std::stoll(m[1]);
            toldScore = std::stoll(m[2]);
        }
    }
    ASSERT_GE(toldCoins, 0) << "the game was never told a balance";
    EXPECT_EQ(Scalar(Db(), "SELECT coins FROM users WHERE id = 1"), toldCoins);
    EXPECT_EQ(Scalar(Db(), "SELECT score FROM users WHERE id = 1"), toldScore);
    EXPECT_GT(toldScore, 0);
    const std::string pack = "'" + paid_.id + "'";
    const auto count = static_cast<long long>(paid_.questionIds.size());
    EXPECT_EQ(Scalar(Db(), "SELECT count(*) FROM answers WHERE user_id = 1 AND pack_id = " + pack),
              count);
    EXPECT_EQ(Scalar(Db(), "SELECT count(*) FROM answers WHERE user_id = 1 AND is_skip = 1"), 1);
    EXPECT_EQ(
        Scalar(Db(), "SELECT answered FROM user_packs WHERE user_id = 1 AND pack_id = " + pack),
        count);
    EXPECT_EQ(Scalar(Db(),
                     "SELECT completed_seq IS NOT NULL FROM user_packs WHERE user_id = 1 AND "
                     "pack_id = " +
                         pack),
              1);
    EXPECT_EQ(
        Scalar(Db(), "SELECT count(*) FROM identity_accounts WHERE email = 'ana@example.org'"), 1);
    EXPECT_EQ(Scalar(Db(), "SELECT count(*) FROM users"), 2) << "no fresh guest";
    EXPECT_EQ(
        Scalar(Db(), "SELECT count(*) FROM user_packs WHERE user_id = 2 AND pack_id = " + pack), 0)
        << "the guest after sign-out got the account's pack";
    // Sound off is kept on this machine, whoever is signed in.
    EXPECT_EQ(Scalar(s.dataDir() / "prefs.db", "SELECT value FROM prefs WHERE key = 'isSound'"), 1);
}

// --- killed and started again
// ----------------------------------------------------------------------

// What the data directory must be after any kill: every JSON file parses, every line of a JSON
// lines file but a torn last one parses, every picture decodes, the preference store passes its
// integrity check, and no damaged store was moved aside. Temporary files may stay behind, but
// none under a name the game reads.
::testing::AssertionResult DataDirSound(const fs::path& dir) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file()) continue;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        const std::string ext = path.extension().string();
        if (name.find(".broken") != std::string::npos)
            return ::testing::AssertionFailure() << path << ": a damaged store was moved aside";
        if (ext == ".json") {
            if (!Json::accept(ReadFile(path)))
                return ::testing::AssertionFailure() << path << " does not parse";
        } else if (ext == ".jsonl") {
            std::istringstream lines(ReadFile(path));
            std::string line;
            for (std::size_t n = 1; std::getline(lines, line); ++n)
                if (!lines.eof() && !Json::accept(line))
                    return ::testing::AssertionFailure()
                           << path << " line " << n << " does not parse";
        } else if (ext == ".jpg" || ext == ".png") {
            if (!Platform::Picture::Load(path))
                return ::testing::AssertionFailure() << path << " is no whole picture";
        }
    }
    const fs::path prefs = dir / "prefs.db";
    if (fs::exists(prefs)) {
        sqlite3* db = nullptr;
        std::string result;
        // Read-write, as the game opens it: the write-ahead log is taken in.
        if (sqlite3_open_v2(prefs.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        if (result != "ok")
            return ::testing::AssertionFailure() << "the preference store: " << result;
    }
    return ::testing::AssertionSuccess();
}

// How many letters the question's pool holds, from the question lists the game downloaded into
// its data directory; 0 when none has the question.
std::size_t PoolSize(const fs::path& dataDir, const std::string& questionId) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dataDir, ec)) {
        if (entry.path().extension() != ".json") continue;
        const Json list = Json::parse(ReadFile(entry.path()), nullptr, false);
        if (!list.is_object() || !list.contains("questions") || !list["questions"].is_array())
            continue;
        for (const Json& q : list["questions"])
            if (q.value("question_id", "") == questionId && q.contains("randomize_character"))
                return q["randomize_character"].size();
    }
    return 0;
}

// What the server has acknowledged, which no kill may take back.
struct Acknowledged {
    std::set<std::string> answers, unlocks;
    long long score = 0;

    static Acknowledged Read(const fs::path& db) {
        Acknowledged a;
        a.answers = Rows(db, "SELECT user_id, question_id FROM answers");
        a.unlocks = Rows(db, "SELECT user_id, pack_id FROM user_packs");
        a.score = std::max(0LL, Scalar(db, "SELECT max(score) FROM users"));
        return a;
    }
    // Empty when `later` keeps all of this.
    std::string LostIn(const Acknowledged& later) const {
        for (const std::string& a : answers)
            if (!later.answers.count(a)) return "answer " + a;
        for (const std::string& u : unlocks)
            if (!later.unlocks.count(u)) return "unlock " + u;
        if (later.score < score) return "score " + std::to_string(score);
        return "";
    }
};

TEST_F(DesktopJourneyTest, KilledAtRandomMomentsItResumesAndLosesNothing) {
    using Clock = DesktopSession::Clock;
    DesktopSession& s = S();
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    if (const char* given = std::getenv("MARLOWEN_KILL_SEED"))
        seed = static_cast<unsigned>(std::stoul(given));
    std::printf("kill seed %u (MARLOWEN_KILL_SEED=%u replays it)\n", seed, seed);
    std::fflush(stdout);
    SCOPED_TRACE("kill seed " + std::to_string(seed));
    std::mt19937 random(seed);
    constexpr int Kills = 20;
    // The way is played on after every kill until it reaches this many answers in the paid pack.
    constexpr long long AnswersWanted = 5;
    const std::string pack = "'" + paid_.id + "'";
    const auto paidAnswers = [&] {
        return Scalar(Db(), "SELECT count(*) FROM answers WHERE pack_id = " + pack);
    };
    const auto after = [](double seconds) {
        return Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };

    // The kills are spread over the way by where they fall: the first ones in start-up (the
    // splash, registration, the catalogue), then in the tutorial, around the daily reward and
    // the pack list, in the purchase and download, and the rest after answers typed. Each is
    // armed by the first thing of its part of the way (or a later one) in a run, and falls a
    // random time after it.
    enum Part { StartUp, Tutorial, Reward, Purchase, Answers };
    const auto partOf = [](int kill) {
        return kill < 4    ? StartUp
               : kill < 7  ? Tutorial
               : kill < 10 ? Reward
               : kill < 13 ? Purchase
                           : Answers;
    };
    const double spread[] = {3.0, 4.0, 2.0, 2.5, 8.0};
    int kills = 0;
    Clock::time_point killAt = Clock::time_point::max();
    std::string story;
    const auto arm = [&](Part reached) {
        if (kills >= Kills || killAt != Clock::time_point::max() || reached < partOf(kills)) return;
        killAt = after(std::uniform_real_distribution<double>(0.05, spread[partOf(kills)])(random));
    };
    const auto launch = [&] {
        s.Launch();
        killAt = Clock::time_point::max();
        arm(StartUp);
    };

    launch();
    bool settledSinceLaunch = false;
    std::string typedFor;
    Clock::time_point typedAt{};
    auto lastChange = Clock::now();
    std::size_t seenLines = 0;
    while (kills < Kills || paidAnswers() < AnswersWanted) {
        s.Poll();
        // Progress is what the game says besides its controls: a board whose controls jitter
        // every frame and never settle is standing still too.
        for (; seenLines < s.Lines().size(); ++seenLines) {
            if (s.Lines()[seenLines].rfind("controls:", 0) != 0) lastChange = Clock::now();
        }
        if (kills < Kills && Clock::now() >= killAt) {
            const Acknowledged before = Acknowledged::Read(Db());
            const std::string where = s.CurrentQuestion();
            s.Kill();
            ++kills;
            typedFor.clear();
            story += " " + std::to_string(kills) + ":" + (where.empty() ? "-" : where);
            std::printf("kill %d %s, question %s\n", kills,
                        settledSinceLaunch ? "in play" : "in start-up",
                        where.empty() ? "-" : where.c_str());
            std::fflush(stdout);
            ASSERT_TRUE(DataDirSound(s.dataDir())) << "after kill " << kills << story;
            launch();
            settledSinceLaunch = false;
            // It starts again, and the server keeps what it acknowledged, whatever the game
            // does on its way back (a run meant for a start-up kill is checked with the next).
            if (partOf(kills) != StartUp) {
                ASSERT_TRUE(s.WaitSettled(30)) << "no screen after kill " << kills << story << "\n"
                                               << s.Tail();
                const std::string lost = before.LostIn(Acknowledged::Read(Db()));
                ASSERT_EQ(lost, "") << "lost after kill " << kills << story;
            }
            lastChange = Clock::now();
            continue;
        }
        ASSERT_LT(std::chrono::duration<double>(Clock::now() - lastChange).count(), 30)
            << "the game stood still" << story << "\n"
            << s.Tail();
        ASSERT_TRUE(s.Running()) << "the game ended by itself" << story << "\n" << s.Tail();
        if (!s.WaitSettled(0.2, 0.2)) continue;
        const int before = s.ControlsLine();
        settledSinceLaunch = true;
        const std::string question = s.CurrentQuestion();
        const bool tutorial = question.rfind("99", 0) == 0;
        if (tutorial) arm(Tutorial);
        // The pack list counts once the tutorial is behind (the game keeps that in its store):
        // a first run shows the list a moment before the tutorial comes over it.
        const bool tutorialDone =
            Scalar(s.dataDir() / "prefs.db", "SELECT value FROM prefs WHERE key = 'AppOpen'") == 1;
        if (s.Find("Card/Collect") ||
            (tutorialDone && s.Find("Header/Store") && !s.FindContaining("/LetterPool/question")))
            arm(Reward);
        // The next step from what is on the screen, as a player who was interrupted would.
        if (s.Find("Card/Collect")) {
            s.Key("Return");
        } else if (s.Find("GamePlayPopUp/Card/Buttons/ActionButton")) {
            s.Click("GamePlayPopUp/Card/Buttons/ActionButton", 1);
        } else if (s.Find("Okay")) {
            s.Click("Okay", 1);
        } else if (s.Find("TryAgain")) {
            s.Click("TryAgain", 1);
        } else if (s.FindContaining("/LetterPool/question") &&
                   s.ControlsLine() > s.QuestionLine() && answers_.count(question)) {
            // Letters placed before a kill come back on the board (and leave the pool): only
            // the rest is typed, as a player seeing them there would.
            std::size_t shown = 0;
            for (const DesktopSession::Control& c : s.Controls())
                if (c.path.find("/LetterPool/question") != std::string::npos) ++shown;
            const std::size_t pool = PoolSize(s.dataDir(), question);
            const std::string typed = Typed(answers_.at(question));
            const std::size_t placed = pool > shown ? pool - shown : 0;
            const bool typedBefore =
                typedFor == question && typedAt + std::chrono::seconds(6) < Clock::now();
            if (placed < typed.size() && !typedBefore) {
                s.Type(typed.substr(placed));
                typedFor = question;
                typedAt = Clock::now();
            } else if (placed >= typed.size() || typedBefore) {
                // A board that does not take its answer (every slot came back filled, say): the
                // player's way on is the skip.
                std::printf("question %s not taken as typed (%zu of %zu letters placed); skipped\n",
                            question.c_str(), placed, typed.size());
                std::fflush(stdout);
                s.Click("BottomBar/Skip", 1);
                typedFor.clear();
            }
            if (!tutorial) arm(Answers);
        } else if (s.Find("AnswerImage/Reveal0") && tutorial) {
            s.Click("AnswerImage/Reveal0", 1);
        } else if (s.Find("Card/UnlockAndPlay")) {
            s.Click("Card/UnlockAndPlay", 1);
            arm(Purchase);
        } else if (tutorialDone && s.Find("Pack " + paid_.id)) {
            s.Click("Pack " + paid_.id, 1);
            arm(Purchase);
        } else if (s.Find(
                       "ModalView/Canvas/ViewContent/SafeArea/Dialog/Card/Buttons/ActionButton")) {
            s.Click("ModalView/Canvas/ViewContent/SafeArea/Dialog/Card/Buttons/ActionButton", 1);
        }
        // One step at a time: what the step did shows before the next is taken, so a tile is
        // never tapped twice while its screen is on the way.
        for (int i = 0; i < 150 && s.ControlsLine() == before && s.Running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            s.Poll();
        }
        s.WaitSettled(2, 0.3);
    }
    std::printf("kills (where each fell):%s\n", story.c_str());
    EXPECT_EQ(kills, Kills);

    // Once more, and it resumes the pack where the server has it: never on a question whose
    // answer the server holds.
    s.Kill();
    ASSERT_TRUE(DataDirSound(s.dataDir()));
    const std::set<std::string> answered = Rows(Db(), "SELECT question_id FROM answers");
    s.Launch();
    const auto end = after(40);
    while (!s.FindContaining("/LetterPool/question") && Clock::now() < end) {
        if (!s.WaitSettled(5)) continue;
        if (s.Find("Card/Collect")) {
            s.Key("Return");
        } else if (s.Find("Card/UnlockAndPlay")) {
            s.Click("Card/UnlockAndPlay", 1);
        } else if (s.Find("Pack " + paid_.id)) {
            s.Click("Pack " + paid_.id, 1);
        }
        s.WaitSettled(2, 0.3);
    }
    ASSERT_TRUE(s.FindContaining("/LetterPool/question")) << "the pack did not open again\n"
                                                          << s.Tail();
    const std::string resumed = s.CurrentQuestion();
    EXPECT_EQ(std::count(paid_.questionIds.begin(), paid_.questionIds.end(), resumed), 1)
        << resumed << " is not in the paid pack";
    EXPECT_EQ(answered.count(resumed), 0u) << "the pack came back on answered question " << resumed;
    EXPECT_EQ(Scalar(Db(), "SELECT count(*) FROM users"), 1) << "a kill made the device a new user";
    EXPECT_EQ(Scalar(Db(), "SELECT count(*) FROM user_packs WHERE pack_id = " + pack), 1);
}

// --- killed at each step of a purchase
// --------------------------------------------------------------------

// The balance the game keeps in user.json; -1 when it cannot be read.
long long LocalCoins(const fs::path& dataDir) {
    const Json user = Json::parse(ReadFile(dataDir / "user.json"), nullptr, false);
    if (!user.is_object() || !user.contains("data") || !user["data"].contains("coins")) return -1;
    const Json& coins = user["data"]["coins"];
    if (coins.is_number_integer()) return coins.get<long long>();
    if (coins.is_string()) return std::stoll(coins.get<std::string>());
    return -1;
}

// What a killed purchase left in the data directory that the next start must sweep.
std::vector<std::string> Leftovers(const fs::path& dataDir) {
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".zip") || name.ends_with(".zip.part") || name.starts_with(".unpack-"))
            left.push_back(name);
    }
    return left;
}

TEST_F(DesktopJourneyTest, KilledAtEachStepOfAPurchaseItEndsWithThePackOrTheCoinsChargedOnce) {
    using Clock = DesktopSession::Clock;
    using Hold = FaultProxy::Hold;
    struct Step {
        const char* name;
        const char* path;  // the request held by the proxy; none: the archive on disk
        Hold hold;
        bool owned;  // what the player ends with: the pack (charged once) or the coins
    };
    const std::vector<Step> steps = {
        {"before the coin post", "Rewards/update_reward_points", Hold::Request, true},
        {"after the coin post", "Packages/unlock_package", Hold::Request, true},
        {"before the unlock reply", "Packages/unlock_package", Hold::Reply, true},
        {"after the unlock reply", "Packages/get_package_questions", Hold::Request, true},
        {"mid-unpack", nullptr, Hold::None, false},
    };
    const auto waitFor = [](double seconds, const auto& done) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    const std::string owned =
        "SELECT count(*) FROM user_packs WHERE user_id = 1 AND pack_id = '" + paid_.id + "'";
    std::string table = "\n";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        session_ = std::make_unique<DesktopSession>();
        DesktopSession& s = S();
        FaultProxy proxy(s.server().Port());
        s.Launch(proxy.Origin());

        // The way to the pack list: the tutorial and the daily reward.
        for (const char* id : {"9901", "9902", "9903"}) {
            ASSERT_GE(s.WaitLine(std::string("question: ") + id, 30, 0), 0) << s.Tail();
            if (std::string(id) == "9901") {
                ASSERT_TRUE(s.Click("AnswerImage/Reveal0", 30));
            }
            ASSERT_TRUE(BoardTakesLetters(30)) << "tutorial question " << id << "\n" << s.Tail();
            ASSERT_TRUE(TypeAnswer());
        }
        ASSERT_TRUE(s.WaitControl("Card/Collect", 30)) << s.Tail();
        s.Key("Return");
        ASSERT_TRUE(s.WaitControl("NewPacks/Pack " + paid_.id, 30)) << s.Tail();
        ASSERT_TRUE(waitFor(20, [&] {
            return LocalCoins(s.dataDir()) >= paid_.price &&
                   Scalar(Db(), "SELECT coins FROM users WHERE id = 1") == LocalCoins(s.dataDir());
        })) << "the balance never settled before the purchase";
        const long long start = LocalCoins(s.dataDir());

        // The purchase, killed at its step.
        if (step.path) proxy.Arm(step.path, step.hold);
        ASSERT_TRUE(s.Click("NewPacks/Pack " + paid_.id));
        ASSERT_TRUE(s.Click("Card/UnlockAndPlay", 30)) << s.Tail();
        if (step.path) {
            ASSERT_TRUE(proxy.WaitHeld(60)) << "the purchase never reached " << step.path << "\n"
                                            << s.Tail();
        } else {
            ASSERT_TRUE(waitFor(60, [&] {
                return fs::exists(s.dataDir() / (paid_.slug + ".zip"));
            })) << s.Tail();
        }
        s.Kill();
        ASSERT_TRUE(DataDirSound(s.dataDir()));
        const bool journaled = fs::exists(s.dataDir() / "PendingUnlocks.dat");

        // Started again against the real server, with nothing in between.
        s.Launch();
        ASSERT_TRUE(s.WaitSettled(60)) << s.Tail();
        const auto settled = [&] {
            return !fs::exists(s.dataDir() / "PendingUnlocks.dat") &&
                   Scalar(Db(), "SELECT coins FROM users WHERE id = 1") == LocalCoins(s.dataDir());
        };
        ASSERT_TRUE(waitFor(40, settled))
            << "journal " << fs::exists(s.dataDir() / "PendingUnlocks.dat") << ", server "
            << Scalar(Db(), "SELECT coins FROM users WHERE id = 1") << ", game "
            << LocalCoins(s.dataDir()) << "\n"
            << s.Tail();
        const long long coins = Scalar(Db(), "SELECT coins FROM users WHERE id = 1");
        const bool hasPack = Scalar(Db(), owned) == 1;
        EXPECT_EQ(hasPack, step.owned);
        EXPECT_EQ(coins, start - (hasPack ? paid_.price : 0)) << "charged once or not at all";
        EXPECT_EQ(Leftovers(s.dataDir()), std::vector<std::string>{}) << "swept at the start";

        // An owned pack opens, and costs nothing more.
        if (hasPack) {
            const std::size_t from = s.Lines().size();
            ASSERT_TRUE(s.Click("Pack " + paid_.id, 30)) << s.Tail();
            if (s.WaitControl("Card/UnlockAndPlay", 3)) {
                s.Click("Card/UnlockAndPlay", 5);
            }
            EXPECT_GE(s.WaitLine("question: " + paid_.questionIds.at(0), 60, from), 0)
                << "the pack paid for does not open\n"
                << s.Tail();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            EXPECT_EQ(LocalCoins(s.dataDir()), start - paid_.price);
        }
        char row[160];
        std::snprintf(row, sizeof row, "  %-24s journal %-3s  pack %-3s  coins %lld -> %lld\n",
                      step.name, journaled ? "yes" : "no", hasPack ? "yes" : "no", start, coins);
        table += row;
        s.Kill();
    }
    std::printf("kill table (price %lld):%s", paid_.price, table.c_str());
    std::fflush(stdout);
}

}  // namespace
