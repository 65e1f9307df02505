// The push token: the placeholder until the messaging service delivers the real one, and what the
// game notes of messages.
#include <gtest/gtest.h>

#include <memory>

#include "engage/MessagingService.h"
#include "engage/PushNotification.h"
#include "platform/scene/Scene.h"
#include "support/GameTest.h"

namespace {

class PushNotificationTest : public Testing::GameTest {
  protected:
    // The base goes first, because the scene is built on its loop; TearDown runs the other way
    // round and drops the scene before the base is taken down.
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Platform::Scene>(loop());
        scene_->CreateObject("Push").AddComponent<PushNotification>();
    }
    void TearDown() override {
        scene_.reset();
        GameTest::TearDown();
    }
    // Owned by pointer so that a test can destroy the receiver halfway; the reset in TearDown then
    // finds it empty and does nothing.
    std::unique_ptr<Platform::Scene> scene_;
};

TEST_F(PushNotificationTest, TheTokenReplacesThePlaceholderWhenTheServiceDeliversIt) {
    MessagingService::tokenDelay = 2.0;
    MessagingService::token = "tok-123";
    loop().Step();  // the first frame subscribes
    MessagingService::Start();
    EXPECT_EQ(PushNotification::pushToken, "QWE789");
    // At 60 frames a second this stops one frame short of the 2 s delay, and the next Step
    // delivers.
    loop().RunFor(2.0 - 1.0 / 60);
    EXPECT_EQ(PushNotification::pushToken, "QWE789")
        << "a registration at 1 s sends the placeholder";
    loop().Step();
    EXPECT_EQ(PushNotification::pushToken, "tok-123");
    EXPECT_TRUE(log_->Contains("Received Registration Token"));
    for (const std::string& line : log_->Texts()) {
        EXPECT_EQ(line.find("tok-123"), std::string::npos)
            << "the token stays out of the log: " << line;
    }
}

TEST_F(PushNotificationTest, AMessageIsNotedWithItsSender) {
    loop().Step();
    MessagingService::InjectMessage({"marlowen-news", "New pack", "Space is here", {}});
    EXPECT_TRUE(log_->Contains("Received a new message from: marlowen-news"));
}

TEST_F(PushNotificationTest, WithoutAConfiguredTokenTheDeviceGetsAStableOne) {
    EXPECT_EQ(MessagingService::DeviceToken(), MessagingService::DeviceToken());
    // With a start of 0, rfind matches only at the very beginning, which makes this a prefix
    // check.
    EXPECT_EQ(MessagingService::DeviceToken().rfind("local:", 0), 0u);
}

TEST_F(PushNotificationTest, ADestroyedReceiverHearsNothingMore) {
    loop().Step();
    // Destroying the scene must also take the subscription off the static event; a handler left
    // there would be called on a dead object.
    scene_.reset();
    MessagingService::InjectMessage({"late", "", "", {}});
    EXPECT_FALSE(log_->Contains("Received a new message from: late"));
    EXPECT_EQ(MessagingService::MessageReceived.Count(), 0u);
}

}  // namespace
