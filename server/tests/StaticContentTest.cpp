/*
 * Fetches archives, pictures and two small pages from a running test server and checks types,
 * bytes, refusals, and conditional and range replies. Expected bodies come from TestContent, under
 * the same relative path that is requested. The tests without the fixture need no server: they
 * call StaticContent's path check, range parser and date functions directly, which reaches edge
 * cases that are awkward to stage over HTTP.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

#include "Balancer.h"
#include "TestContent.h"
#include "TestServer.h"
#include "game/StaticContent.h"

namespace {

class StaticContentTest : public ::testing::Test {
  protected:
    // Built anew for each test; one test below puts symbolic links into this server's content
    // folder.
    TestServer server;
};

TEST_F(StaticContentTest, ServesArchivesAndPicturesWithTheirTypes) {
    // Covers five published folders, with both a nested path and a flat one among the pictures.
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
        EXPECT_EQ(reply.body, TestContent::Bytes(c.relative)) << c.relative;
    }
}

TEST_F(StaticContentTest, AddressesInTheCatalogueCanBeFetched) {
    const auto user = server.Register("device-a");
    const auto catalogue = server.Catalogue(user);
    const auto& pack = catalogue["your_packages"][0];
    for (const char* key : {"zip_path", "package_image", "package_thumbnail_image"}) {
        const std::string url = pack[key];
        // rfind with position 0 can match only at the start, so this is a prefix test. It has to
        // hold before the next line cuts the server's address off to get the path to fetch.
        ASSERT_EQ(url.rfind(server.Url(), 0), 0u) << url;
        EXPECT_EQ(server.Get(url.substr(server.Url().size())).status, 200) << url;
    }
}

TEST_F(StaticContentTest, NothingOutsideThePublishedFoldersIsServed) {
    // The names of both links are plain, so a check of the path's text alone would let them
    // through; only where they lead puts them outside. The second target is relative to images/,
    // so it climbs past the content folder to server.db beside it.
    std::filesystem::create_symlink("/etc/hostname", server.ContentDir() / "images" / "link.jpg");
    std::filesystem::create_symlink("../../server.db", server.ContentDir() / "images" / "up.jpg");
    // Parent segments come plain and percent-encoded, with the slash encoded too. The rest are a
    // link, a hidden name, an empty segment, a missing file and folders in place of files.
    const char* paths[] = {
        "/content/catalogue.json",  // every answer is in it
        "/content/../server.db",
        "/content/images/../../server.db",
        "/content/%2e%2e/server.db",
        "/content/images/%2e%2e/%2e%2e/server.db",
        "/content/images/..%2f..%2fserver.db",
        "/content/images/link.jpg",
        "/content/images/up.jpg",
        "/content/images/.hidden.jpg",
        "/content/packs/",
        "/content/packs//space.zip",
        "/content/packs/nothing.zip",
        "/content/images/animals",
    };
    for (const char* path : paths) {
        httplib::Client client("127.0.0.1", server.Port());
        const auto result = client.Get(path);
        ASSERT_TRUE(result) << path;
        // Either status will do, as a path may be turned down as malformed or simply not found.
        EXPECT_TRUE(result->status == 404 || result->status == 400)
            << path << " " << result->status;
        // The status alone does not prove that nothing leaked, so the body is searched for the
        // marks of a zip archive, an SQLite file and the catalogue's JSON.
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
    // Takes any four groups of one to three digits, without checking that each is at most 255.
    const std::regex quad(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)");
    ASSERT_TRUE(std::regex_search(reply.body, match, quad)) << reply.body;
    // regex_search returns the leftmost match, so any other dotted quad earlier in the page, such
    // as a four-part version number, would fail here. The test connects over loopback, hence
    // 127.0.0.1.
    EXPECT_EQ(match.str(), "127.0.0.1");
}

TEST(StaticContentPathTest, AcceptsOnlyPlainNameSegments) {
    // Three segments pass and five are refused; four is not pinned down here. Empty segments count
    // as unsafe wherever they stand: leading, doubled or trailing slash, or an empty path.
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

// A download resumed or revalidated by a client or a cache: validators, 304 and one byte range.
TEST_F(StaticContentTest, ConditionalAndRangeRequestsOfAnArchive) {
    if (Balancer::Requested()) GTEST_SKIP() << "nginx sends the content there, in its own way";
    const std::string path = "/content/packs/space.zip";
    const std::string bytes = TestContent::Bytes("packs/space.zip");
    const std::string size = std::to_string(bytes.size());
    httplib::Client client("127.0.0.1", server.Port());
    // The unconditional reply supplies the tag and date that the cases below send back.
    const auto plain = client.Get(path);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->status, 200);
    const std::string etag = plain->get_header_value("ETag");
    const std::string modified = plain->get_header_value("Last-Modified");
    // A strong tag: quoted, without W/, two lower-case hex numbers joined by a hyphen. regex_match
    // has to cover the whole value.
    EXPECT_TRUE(std::regex_match(etag, std::regex(R"("[0-9a-f]+-[0-9a-f]+")"))) << etag;
    // Parsing and formatting again must give the same text, so the header is in the one form that
    // HttpDate writes.
    EXPECT_EQ(StaticContent::HttpDate(StaticContent::ParseHttpDate(modified)), modified);
    EXPECT_EQ(plain->get_header_value("Accept-Ranges"), "bytes");
    // One day (86400 seconds) before the file's date, so the file counts as modified since then.
    const std::string earlier =
        StaticContent::HttpDate(StaticContent::ParseHttpDate(modified) - 86400);

    // If-None-Match ignores the W/ mark and accepts a list, and when it is present the date is not
    // consulted: the matching date alone would give 304. Range ends are inclusive, so bytes=0-3 is
    // four bytes and an open range ends at size - 1. A range starting at size is already past the
    // end and gets 416, while several ranges, or an If-Range tag that differs, get the whole file
    // with 200.
    const struct {
        const char* name;
        httplib::Headers headers;
        int status;
        std::string body;
        // Empty means that the reply must have no Content-Range, as httplib returns an empty
        // string for a header that is absent.
        std::string contentRange;
    } cases[] = {
        {"its own tag", {{"If-None-Match", etag}}, 304, "", ""},
        {"its tag in a list, weak", {{"If-None-Match", "\"x\", W/" + etag}}, 304, "", ""},
        {"another tag", {{"If-None-Match", "\"x\""}}, 200, bytes, ""},
        {"a tag decides over the date",
         {{"If-None-Match", "\"x\""}, {"If-Modified-Since", modified}},
         200,
         bytes,
         ""},
        {"not modified since", {{"If-Modified-Since", modified}}, 304, "", ""},
        {"modified since", {{"If-Modified-Since", earlier}}, 200, bytes, ""},
        {"the first four bytes",
         {{"Range", "bytes=0-3"}},
         206,
         bytes.substr(0, 4),
         "bytes 0-3/" + size},
        {"from byte 5",
         {{"Range", "bytes=5-"}},
         206,
         bytes.substr(5),
         "bytes 5-" + std::to_string(bytes.size() - 1) + "/" + size},
        {"the last five",
         {{"Range", "bytes=-5"}},
         206,
         bytes.substr(bytes.size() - 5),
         "bytes " + std::to_string(bytes.size() - 5) + "-" + std::to_string(bytes.size() - 1) +
             "/" + size},
        {"past the end", {{"Range", "bytes=" + size + "-"}}, 416, "", "bytes */" + size},
        {"two ranges: the whole", {{"Range", "bytes=0-1,3-4"}}, 200, bytes, ""},
        {"a copy of the same tag",
         {{"Range", "bytes=0-3"}, {"If-Range", etag}},
         206,
         bytes.substr(0, 4),
         "bytes 0-3/" + size},
        {"a copy of another tag: the whole",
         {{"Range", "bytes=0-3"}, {"If-Range", "\"x\""}},
         200,
         bytes,
         ""},
    };
    for (const auto& c : cases) {
        const auto reply = client.Get(path, c.headers);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        EXPECT_EQ(reply->body, c.body) << c.name;
        EXPECT_EQ(reply->get_header_value("Content-Range"), c.contentRange) << c.name;
        // A cache needs the tag on these replies to match them to the copy it holds.
        if (c.status == 304 || c.status == 206) {
            EXPECT_EQ(reply->get_header_value("ETag"), etag) << c.name;
        }
    }
    // HEAD must announce the full length while sending no body.
    const auto head = client.Head(path);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
    EXPECT_EQ(head->get_header_value("Content-Length"), size);
}

TEST(StaticContentRangeTest, OneRangeOfBytesWithinTheFile) {
    // The file is taken to be 100 bytes long, so valid positions are 0 to 99: 90-200 is cut to
    // 90-99, and -200 asks for more than there is and becomes 0-99. A start of 100 or a suffix of
    // 0 is well formed but selects nothing. 18446744073709551616 is 2^64, one more than
    // std::uint64_t holds, and must be rejected, not wrapped to 0.
    const struct {
        const char* header;
        bool parsed;
        bool satisfiable;
        std::uint64_t first;
        std::uint64_t last;
    } cases[] = {
        {"bytes=0-0", true, true, 0, 0},      {"bytes=10-19", true, true, 10, 19},
        {"bytes=90-200", true, true, 90, 99}, {"bytes=-10", true, true, 90, 99},
        {"bytes=-200", true, true, 0, 99},    {"bytes=99-", true, true, 99, 99},
        {"bytes=100-", true, false, 0, 0},    {"bytes=-0", true, false, 0, 0},
        {"bytes=5-4", false, true, 0, 0},     {"bytes=a-4", false, true, 0, 0},
        {"bytes=0-1,5-6", false, true, 0, 0}, {"items=0-1", false, true, 0, 0},
        {"bytes=", false, true, 0, 0},        {"bytes=18446744073709551616-", false, true, 0, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        // Starts as true, so the cases that expect false show that ParseRange sets it.
        bool satisfiable = true;
        EXPECT_EQ(StaticContent::ParseRange(c.header, 100, first, last, satisfiable), c.parsed)
            << c.header;
        // For a header that does not parse the other outputs are left unchecked, and for an
        // unsatisfiable range so are first and last.
        if (!c.parsed) continue;
        EXPECT_EQ(satisfiable, c.satisfiable) << c.header;
        if (!c.satisfiable) continue;
        EXPECT_EQ(first, c.first) << c.header;
        EXPECT_EQ(last, c.last) << c.header;
    }
    for (const char* date : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun, 06 Nov 1994 08:49:37 UTC", ""}) {
        // A negative result stands for a date that was not accepted. Of the four, only the first
        // form is taken; the older two-digit-year form, a zone other than GMT and an empty string
        // are refused.
        const auto seconds = StaticContent::ParseHttpDate(date);
        EXPECT_EQ(seconds >= 0 ? StaticContent::HttpDate(seconds) : std::string(),
                  std::string(date) == "Sun, 06 Nov 1994 08:49:37 GMT" ? date : "")
            << date;
    }
}

}  // namespace
