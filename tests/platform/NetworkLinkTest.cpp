#include <gtest/gtest.h>

#include "platform/http/NetworkLink.h"

namespace {

using Platform::NetworkLink;

TEST(NetworkLinkTest, AServerOnThisMachineIsToldFromOneAcrossTheNetwork) {
    struct Case {
        const char* url;
        bool loopback;
        const char* host;
    } cases[] = {
        {"http://127.0.0.1:8080/brennick_admin/api_v1_0/", true, "127.0.0.1:8080"},
        {"http://127.45.0.9/", true, "127.45.0.9"},
        {"http://localhost:9000", true, "localhost:9000"},
        {"http://[::1]:8080/x", true, "[::1]:8080"},
        {"https://quiz.example/brennick_admin/api_v1_0/", false, "quiz.example"},
        {"http://127.0.0.1.quiz.example/", false, "127.0.0.1.quiz.example"},
        {"http://1270.0.0.1/", false, "1270.0.0.1"},
        {"http://10.0.2.2:8080/", false, "10.0.2.2:8080"},
        {"http://[::2]/", false, "[::2]"},
        {"http://user:secret@127.0.0.1:81/?q=1", true, "127.0.0.1:81"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetworkLink::IsLoopbackUrl(c.url), c.loopback) << c.url;
        EXPECT_EQ(NetworkLink::HostOf(c.url), c.host) << c.url;
    }
}

}  // namespace
