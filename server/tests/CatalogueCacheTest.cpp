// The catalogue is answered from the user's rows kept from an earlier request while no server
// on the store has begun writing them: every write must show in the very next catalogue, on the
// server that wrote it and on another one sharing the store.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CatalogueCache.h"
#include "GameBodies.h"
#include "TestContent.h"
#include "TestServer.h"
#include "UserStamps.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> Ids(const nlohmann::json& list) {
    std::vector<std::string> ids;
    for (const auto& pack : list) ids.push_back(pack["package_id"]);
    return ids;
}

// The parts of a catalogue the cases change: where each pack is listed and its progress.
std::string Shape(const nlohmann::json& catalogue) {
    std::string shape;
    for (const char* list : {"packages", "your_packages", "completed_packages"}) {
        shape += std::string(list) + ":";
        for (const auto& pack : catalogue[list]) {
            shape += " " + pack["package_id"].get<std::string>() + "/" +
                     std::to_string(pack["total_attemping"].get<int>());
        }
        shape += ";";
    }
    return shape;
}

struct Case {
    const char* name;
    // Writes on `writer` what user (a guest that has been registered) should see next.
    std::function<void(const TestServer& writer, std::int64_t user)> write;
    const char* before;
    const char* after;
};

class CatalogueCacheTest : public ::testing::TestWithParam<bool> {
  protected:
    const TestServer& Writer() const { return GetParam() ? second : first; }

    TestServer first;
    TestServer second{TestServer::SameStoreAs{first}};
};

TEST_P(CatalogueCacheTest, EveryWriteOfTheUsersRowsShowsInTheNextCatalogue) {
    const Case cases[] = {
        {"unlock", [](const TestServer& writer, std::int64_t user) { writer.Unlock(user, "3", 8); },
         "packages: 3/0;your_packages: 1/0 2/0;completed_packages:;",
         "packages:;your_packages: 3/0 1/0 2/0;completed_packages:;"},
        {"answer",
         [](const TestServer& writer, std::int64_t user) {
             writer.Answer(user, {{"1", "101", "CAT"}});
         },
         "packages: 3/0;your_packages: 1/0 2/0;completed_packages:;",
         "packages: 3/0;your_packages: 1/1 2/0;completed_packages:;"},
        {"answer that completes a pack",
         [](const TestServer& writer, std::int64_t user) {
             writer.Answer(user, {{"2", "201", "APPLE PIE"}, {"2", "202", "BREAD"}});
         },
         "packages: 3/0;your_packages: 1/0 2/0;completed_packages:;",
         "packages: 3/0;your_packages: 1/0;completed_packages: 2/2;"},
    };
    int device = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto user = first.Register("cache-device-" + std::to_string(++device));
        // Twice: the second is answered from what the first read.
        EXPECT_EQ(Shape(first.Catalogue(user)), c.before);
        EXPECT_EQ(Shape(first.Catalogue(user)), c.before);
        c.write(Writer(), user);
        EXPECT_EQ(Shape(first.Catalogue(user)), c.after);
        EXPECT_EQ(Shape(first.Catalogue(user)), c.after);
    }
}

TEST_P(CatalogueCacheTest, AMergedGuestsPacksShowInTheAccountsNextCatalogue) {
    const auto account = first.Register("account-device");
    auto link = GameBodies::SocialLogin("id-cache", account);
    link.push_back({"id_token", first.IdentityToken("id-cache")});
    ASSERT_EQ(first.PostForm("Login/social_login", link).json.value("ResultCode", 0), 1);
    const auto guest = first.Register("guest-device");
    first.Unlock(guest, "3", 8);
    EXPECT_EQ(Ids(first.Catalogue(account)["your_packages"]), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Ids(first.Catalogue(guest)["your_packages"]),
              (std::vector<std::string>{"3", "1", "2"}));

    auto merge = GameBodies::SocialLogin("id-cache", guest);
    merge.push_back({"id_token", first.IdentityToken("id-cache")});
    ASSERT_EQ(Writer().PostForm("Login/social_login", merge).json.value("ResultCode", 0), 1);

    EXPECT_EQ(Ids(first.Catalogue(account)["packages"]), std::vector<std::string>{});
    const auto refused =
        first.PostForm("Packages/packages", {{"user_id", std::to_string(guest)}}).json;
    EXPECT_EQ(refused.value("ResultCode", 1), 0) << refused.dump();
}

INSTANTIATE_TEST_SUITE_P(WrittenBy, CatalogueCacheTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AnotherServer" : "TheSame"; });

// The counters themselves, two mappings of one file standing for two servers.
TEST(UserStampsTest, AWriteUnderWayOrBegunSinceIsSeenThroughEveryMapping) {
    Testing::TempDir dir;
    const auto file = UserStamps::FileFor(dir.path() / "store.db");
    EXPECT_EQ(file, dir.path() / "store.db-stamps");
    UserStamps reader(file);
    UserStamps writer(file);

    const auto settled = reader.Settled(7);
    ASSERT_TRUE(settled);
    EXPECT_TRUE(reader.Unchanged(7, *settled));
    writer.Begin(7);
    EXPECT_FALSE(reader.Settled(7)) << "a write under way";
    EXPECT_FALSE(reader.Unchanged(7, *settled));
    EXPECT_TRUE(reader.Settled(8)) << "another user's slot";
    writer.Begin(7);  // a second writer of the same slot
    writer.End(7);
    EXPECT_FALSE(reader.Settled(7)) << "one of two writes still under way";
    writer.End(7);
    const auto after = reader.Settled(7);
    ASSERT_TRUE(after);
    EXPECT_NE(*after, *settled);
    EXPECT_FALSE(reader.Unchanged(7, *settled));
    // Users one table apart share a slot: a write of one only costs the other a read.
    writer.Begin(7 + static_cast<std::int64_t>(UserStamps::Slots));
    EXPECT_FALSE(reader.Unchanged(7, *after));
}

TEST(UserStampsTest, KeptRowsAreTakenOnlyForTheirUserWhileUnchangedAndYoungEnough) {
    Testing::TempDir dir;
    UserStamps stamps(UserStamps::FileFor(dir.path() / "store.db"));
    const PackLists::Rows rows = {{"3", 2, 5, std::nullopt}};

    CatalogueCache cache(stamps, std::chrono::hours(1));
    EXPECT_EQ(cache.Find(7), nullptr);
    cache.Keep(7, *stamps.Settled(7), rows);
    const auto found = cache.Find(7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->at(0).packId, "3");
    EXPECT_EQ(found->at(0).answered, 2);
    EXPECT_EQ(cache.Find(7 + static_cast<std::int64_t>(CatalogueCache::Entries)), nullptr)
        << "another user of the same entry";
    stamps.Begin(7);
    stamps.End(7);
    EXPECT_EQ(cache.Find(7), nullptr) << "written since";

    CatalogueCache expired(stamps, 0ms);
    expired.Keep(8, *stamps.Settled(8), rows);
    EXPECT_EQ(expired.Find(8), nullptr) << "older than its age";
}

}  // namespace
