// The connectivity watch: when probes go out, how a finished probe sets the flag (the 500-byte
// rule, errors), that probes overlap without ordering, and that the first second counts as online.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/NetTest.h"
#include "net/NetworkController.h"
#include "platform/scene/GameObject.h"

using namespace NetTesting;

namespace {

class NetworkControllerTest : public NetTest {
  protected:
    NetworkController& MakeController() {
        auto& object = scene().CreateObject("NetworkController");
        return object.AddComponent<NetworkController>();
    }
};

TEST_F(NetworkControllerTest, StartsOfflineAndCreationAssumesAConnection) {
    EXPECT_TRUE(NetworkController::isDisconnect);
    MakeController();
    EXPECT_FALSE(NetworkController::isDisconnect);
    EXPECT_FALSE(NetworkController::IsDisconnected());
    NetworkController::IsDisconnected(true);
    EXPECT_TRUE(NetworkController::isDisconnect);
}

TEST_F(NetworkControllerTest, ProbesAtOneSecondAndEveryTwoSecondsAfter) {
    net->On(ProbeUrl, Reply::Ok(std::string(600, 'x')));
    MakeController();
    std::vector<double> sentAt;
    // The first frame starts the controller at 1/60 s; the probes go out in the frames of
    // 1 s, 3 s, 5 s after it.
    for (int frame = 1; frame <= 60 * 6; ++frame) {
        const auto before = net->Requests().size();
        loop().Step();
        if (net->Requests().size() > before)
            sentAt.push_back(static_cast<double>(loop().FrameCount()));
    }
    EXPECT_EQ(sentAt, (std::vector<double>{61, 181, 301}));
    for (const auto& r : net->Requests()) {
        EXPECT_EQ(r.url, ProbeUrl);
        EXPECT_EQ(r.method, Platform::HttpMethod::Get);
        EXPECT_TRUE(r.headers.empty());
    }
}

TEST_F(NetworkControllerTest, AFinishedProbeSetsTheFlagByErrorAndSize) {
    struct Case {
        const char* name;
        Reply reply;
        bool disconnected;
    };
    const std::vector<Case> cases = {
        {"500 bytes is offline", ProbePage(500), true},
        {"501 bytes is online", ProbePage(501), false},
        {"empty page is offline", ProbePage(0), true},
        {"error status with a big page is offline", Reply::Status(503, std::string(2000, 'x')),
         true},
        {"transfer error is offline", Reply::Fail("Could not resolve host: server.test"), true},
        // The server answered but its certificate was refused: the player is told that, not
        // that the connection is gone.
        {"refused certificate is online",
         Reply::Fail("SSL certificate problem: self-signed certificate",
                     Platform::HttpFailure::Certificate),
         false},
    };
    for (const Case& c : cases) {
        NetworkController::isDisconnect = !c.disconnected;
        net->Next(c.reply);
        MakeController().CheckNetworkConnection();
        loop().RunFrames(2);
        EXPECT_EQ(NetworkController::isDisconnect, c.disconnected) << c.name;
    }
}

TEST_F(NetworkControllerTest, TheFirstSecondCountsAsOnlineEvenWithNoServer) {
    net->On(ProbeUrl, Reply::Fail("Connection refused"));
    MakeController();
    loop().RunFor(1.0);
    EXPECT_FALSE(NetworkController::isDisconnect) << "offline before any probe finished";
    loop().RunFrames(2);
    EXPECT_TRUE(NetworkController::isDisconnect);
}

TEST_F(NetworkControllerTest, ProbesOverlapAndTheLastToFinishDecides) {
    // The probe of 1 s is slow and succeeds at 6 s; the probe of 3 s fails at once; the probe of
    // 5 s never answers. A new probe goes out every 2 s whatever the earlier ones do.
    net->Next(ProbePage(800).AfterSeconds(5.0));
    net->Next(Reply::Fail("Connection reset").AfterFrames(1));
    MakeController();
    loop().RunFor(3.1);
    EXPECT_TRUE(NetworkController::isDisconnect) << "the failed second probe finished first";
    loop().RunFor(3.0);
    EXPECT_EQ(net->Requests().size(), 3u);
    EXPECT_FALSE(NetworkController::isDisconnect) << "the slow first probe finished last";
    EXPECT_EQ(net->Active(), 1u) << "the probe of 5 s is still waiting; nothing cancelled it";
}

TEST_F(NetworkControllerTest, EnableInternetPopUpShowsTheSceneObject) {
    auto& controller = MakeController();
    controller.EnableInternetPopUp(true);  // no object set: nothing to show
    auto& popup = scene().CreateObject("ConnectionPopup");
    controller.connectionPopup = &popup;
    controller.EnableInternetPopUp(false);
    EXPECT_FALSE(popup.activeSelf());
    controller.EnableInternetPopUp(true);
    EXPECT_TRUE(popup.activeSelf());
}

}  // namespace
