/*
 * Checks which files the server hands out under /content/, which paths it refuses, and what its
 * probe and address pages contain. The served files are compared with the placeholder bytes of
 * TestContent, and the addresses in the catalogue are followed back to the server. The path rule
 * is also tested by itself, without a server.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

#include "StaticContent.h"
#include "TestContent.h"
#include "TestServer.h"

namespace {

class StaticContentTest : public ::testing::Test {
  protected:
    TestServer server;
};

TEST_F(StaticContentTest, ServesArchivesAndPicturesWithTheirTypes) {
    const struct {
        const char* relative;
        const char* type;
    } cases[] = {
        {"packs/space.zip", "application/zip"},      {"images/animals/cat.jpg", "image/jpeg"},
        {"images/food/apple_pie.jpg", "image/jpeg"}, {"package_images/food.jpg", "image/jpeg"},
        {"thumbnails/animals.jpg", "image/jpeg"},    {"qotd/sun.jpg", "image/jpeg"},
    };
    for (const auto& c : cases) {
        const auto reply = server.Get(std::string("/content/") + c.relative);
        EXPECT_EQ(reply.status, 200) << c.relative;
        EXPECT_EQ(reply.contentType, c.type) << c.relative;
        // The placeholder bytes contain the file's own path, so serving one picture in place of
        // another fails here even when status and type are right.
        EXPECT_EQ(reply.body, TestContent::Bytes(c.relative)) << c.relative;
    }
}

TEST_F(StaticContentTest, AddressesInTheCatalogueCanBeFetched) {
    const auto user = server.Register("device-a");
    const auto catalogue = server.Catalogue(user);
    const auto& pack = catalogue["your_packages"][0];
    for (const char* key : {"zip_path", "package_image", "package_thumbnail_image"}) {
        const std::string url = pack[key];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It has to hold before the prefix is cut off below to leave the path.
        ASSERT_EQ(url.rfind(server.Url(), 0), 0u) << url;
        EXPECT_EQ(server.Get(url.substr(server.Url().size())).status, 200) << url;
    }
}

TEST_F(StaticContentTest, NothingOutsideThePublishedFoldersIsServed) {
    // The link has a plain name inside a published folder, so the name alone gives no reason to
    // refuse it.
    std::filesystem::create_symlink("/etc/hostname", server.ContentDir() / "images" / "link.jpg");
    // Besides plain dots, the list tries encoded ones, where %2e is a dot and %2f a slash, and
    // then hidden files, folders, doubled slashes and missing files.
    const char* paths[] = {
        "/content/catalogue.json",  // every answer is in it
        "/content/../server.db",
        "/content/images/../../server.db",
        "/content/%2e%2e/server.db",
        "/content/images/%2e%2e/%2e%2e/server.db",
        "/content/images/..%2f..%2fserver.db",
        "/content/images/link.jpg",
        "/content/images/.hidden.jpg",
        "/content/packs/",
        "/content/packs//space.zip",
        "/content/packs/nothing.zip",
        "/content/images/animals",
    };
    for (const char* path : paths) {
        httplib::Client client("127.0.0.1", server.Port());
        const auto result = client.Get(path);
        // Without a reply there is no result to look into, so this must stop the test before the
        // status is read.
        ASSERT_TRUE(result) << path;
        EXPECT_TRUE(result->status == 404 || result->status == 400)
            << path << " " << result->status;
        // The status alone is not enough: the body must not hold the start of a zip archive, the
        // header of a database file or the catalogue's top-level key.
        EXPECT_EQ(result->body.find("PK"), std::string::npos) << path;
        EXPECT_EQ(result->body.find("SQLite format"), std::string::npos) << path;
        EXPECT_EQ(result->body.find("\"packs\""), std::string::npos) << path;
    }
}

TEST_F(StaticContentTest, ProbePageIsOverHalfAKilobyte) {
    const auto reply = server.Get("/probe.html");
    EXPECT_EQ(reply.status, 200);
    EXPECT_GT(reply.body.size(), 500u);
    EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
}

TEST_F(StaticContentTest, AddressPageShowsTheCallersAddressFirst) {
    const auto reply = server.Get("/ip");
    EXPECT_EQ(reply.status, 200);
    // The game's lookup takes the first dotted quad of the page.
    std::smatch match;
    // The search returns the leftmost match, so any other address printed earlier on the page
    // would be found instead and fail the comparison.
    const std::regex quad(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)");
    ASSERT_TRUE(std::regex_search(reply.body, match, quad)) << reply.body;
    EXPECT_EQ(match.str(), "127.0.0.1");
}

// Calls the path check directly. Besides dots, backslashes, spaces and empty segments it refuses
// depth: a/b/c/d/e has five plain segments and still fails.
TEST(StaticContentPathTest, AcceptsOnlyPlainNameSegments) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"packs/space.zip", true},
        {"images/animals/cat.jpg", true},
        {"../x", false},
        {"images/../x", false},
        {"images/./x", false},
        {"/etc/passwd", false},
        {"images//x", false},
        {"images/x/", false},
        {"images\\x", false},
        {"images/x y.jpg", false},
        {"", false},
        {"a/b/c/d/e", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StaticContent::IsSafeRelative(c.path), c.safe) << c.path;
    }
}

}  // namespace
