// What of a record or a reply reaches the log: the player's identifiers hidden at any depth, the
// rest byte for byte in its own order, and text that is not JSON left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogPrivacy.h"

namespace {

using QuizCore::LogPrivacy;

TEST(LogPrivacyTest, TheIdentifiersAreHiddenAndTheRestKept) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a user record",
         R"j({"ResultCode":"1","Message":"Packages list","data":{"id":"57","name":"",)j"
         R"j("identity_id":"5f0c9a","coins":120,"email":"ann@example.com","score":"33"}})j",
         R"j({"ResultCode":"1","Message":"Packages list","data":{"id":"57","name":"",)j"
         R"j("identity_id":"(hidden)","coins":120,"email":"(hidden)","score":"33"}})j"},
        {"in a list, with tokens",
         R"j({"ResultCode":1,"data":[{"social_id":"g-1","id_token":"t","refresh_token":"r"}]})j",
         R"j({"ResultCode":1,"data":[{"social_id":"(hidden)","id_token":"(hidden)",)j"
         R"j("refresh_token":"(hidden)"}]})j"},
        {"a number under a name key is no identifier", R"j({"name":5,"phone":""})j",
         R"j({"name":5,"phone":""})j"},
        {"not JSON", "<html>502 Bad Gateway</html>", "<html>502 Bad Gateway</html>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogPrivacy::WithoutIdentifiers(c.in), c.out) << c.name;
    }
}

}  // namespace
