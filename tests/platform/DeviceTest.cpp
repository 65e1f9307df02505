// Device: the installation identifier, which links may be opened and how, sharing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/testing/DeviceRecorder.h"
#include "support/GameTest.h"

using namespace Platform;

namespace {

// Adds to the game fixture a second temporary directory that plays the machine, so a test can
// plant a machine-id apart from the data directory, where device-id is stored.
class DeviceTest : public Testing::GameTest {
  protected:
    void TearDown() override {
        // The path outlives the test object, so it is put back to empty here; otherwise a later
        // test would still look at this one's file.
        Device::SetMachineIdPath({});
        GameTest::TearDown();
    }
    Testing::TempDir machine;
};

// The identifier has 32 hex digits, half of the 64 that a full SHA-256 HMAC gives. The
// 100-character key exceeds SHA-256's 64-byte block, which makes HMAC hash the key first, a
// separate path from the two shorter keys.
TEST(DeviceIdentifierTest, IsTheHmacOfTheGameNameUnderTheMachineId) {
    // Expected values from `openssl dgst -sha256 -hmac <machine id>` over "Marlowen".
    struct Case {
        std::string machineId;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"0123456789abcdef0123456789abcdef", "878568eac2de6b6ed0c8ce9b444505f7"},
        {"b08dfa6083e7567a1921a715000001fb", "36636253b8f07af6b88b951459cfee30"},
        {std::string(100, 'k'), "de6d02ba6b17bb67a6b7d48531260a1e"},  // a key longer than a block
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Device::IdentifierFromMachineId(c.machineId), c.expected) << c.machineId;
    }
}

TEST_F(DeviceTest, MachineIdGivesAStableIdentifier) {
    const auto file = machine.path() / "machine-id";
    // The file ends in a newline, yet the expected value is the one the previous test gives for
    // the bare id, so the newline must be stripped before hashing.
    ASSERT_TRUE(Files::WriteAtomic(file, "b08dfa6083e7567a1921a715000001fb\n"));
    Device::SetMachineIdPath(file);
    EXPECT_EQ(Device::UniqueIdentifier(), "36636253b8f07af6b88b951459cfee30");
    EXPECT_EQ(Device::UniqueIdentifier(), "36636253b8f07af6b88b951459cfee30");
    EXPECT_FALSE(Files::Exists(dataDir() / "device-id"))
        << "nothing stored when the machine has an id";
}

TEST_F(DeviceTest, WithoutAMachineIdAStoredUuidIsUsed) {
    // The shape of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    // Four ways to have no usable machine id: no file at all, a placeholder word, an empty file,
    // and 16 hex digits where the accepted ids above have 32 or more characters.
    const std::vector<const char*> contents = {nullptr, "uninitialized\n", "", "b08dfa6083e7567a"};
    for (const char* content : contents) {
        SCOPED_TRACE(content ? content : "no file");
        const auto file = machine.path() / "machine-id";
        Files::Delete(file);
        // Without this, the UUID stored by the previous case would be read back and the making of
        // a new one would be tested just once.
        Files::Delete(dataDir() / "device-id");
        if (content) {
            ASSERT_TRUE(Files::WriteAtomic(file, content));
        }
        Device::SetMachineIdPath(file);
        const std::string first = Device::UniqueIdentifier();
        EXPECT_TRUE(std::regex_match(first, uuid)) << first;
        EXPECT_EQ(Files::ReadAll(dataDir() / "device-id").value_or(""), first + "\n");
        Device::SetMachineIdPath(file);  // forgets the identifier of this run
        EXPECT_EQ(Device::UniqueIdentifier(), first) << "read back from device-id";
    }
}

TEST_F(DeviceTest, DamagedDeviceIdFileIsReplaced) {
    Device::SetMachineIdPath(machine.path() / "none");
    ASSERT_TRUE(Files::WriteAtomic(dataDir() / "device-id", "not-a-uuid"));
    const std::string id = Device::UniqueIdentifier();
    // A UUID in text form is 32 hex digits and 4 hyphens, whereas the damaged content has 10
    // characters.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(Files::ReadAll(dataDir() / "device-id").value_or(""), id + "\n");
    EXPECT_TRUE(log_->Contains("device-id holds no identifier; making a new one"));
}

TEST_F(DeviceTest, OnlyWebMailAndStoreLinksAreOpened) {
    DeviceRecorder recorder;
    struct Case {
        std::string url;
        bool opened;
    };
    // Schemes match in either letter case, but a web link also needs both slashes and something
    // after them. A leading dash is refused because the opener could take it for an option;
    // spaces, newlines and NUL are refused anywhere in the link. The last case needs its explicit
    // length of 22 (20 characters of link, the NUL and the x): built from the literal alone it
    // would end at the NUL and become a valid link.
    const std::vector<Case> cases = {
        {"https://example.com/privacy", true},
        {"http://127.0.0.1:8080/quiz", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:support@example.com?subject=Marlowen", true},
        {"market://details?id=com.example.marlowen", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"intent://x#Intent;end", false},
        {"", false},
        {"https:", false},
        {"https://", false},
        {"http:/example.com", false},
        {"--help", false},
        {"-https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--new-window", false},
        {std::string("https://example.com/\0x", 22), false},
    };
    // Collects the accepted links in order, so the recorder comparison also shows that a refused
    // link never reached the opener.
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(Device::OpenURL(c.url), c.opened) << c.url;
        if (c.opened) expected.push_back(c.url);
    }
    EXPECT_EQ(recorder.OpenedUrls(), expected);
    EXPECT_EQ(recorder.LastOpenedUrl(), "market://details?id=com.example.marlowen");
}

TEST_F(DeviceTest, OpenURLPassesTheAddressAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open first on PATH writes down how it was called.
    const auto bin = machine.path() / "bin";
    // The script writes to a .tmp name and then renames it, so once this file exists it is
    // complete and the polling below cannot read half of it.
    const auto record = machine.path() / "called";
    ASSERT_TRUE(Files::MakeDirectories(bin));
    ASSERT_TRUE(Files::WriteAtomic(
        bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + record.string() +
                              ".tmp\" && mv \"" + record.string() + ".tmp\" \"" + record.string() +
                              "\"\n"));
    // WriteAtomic is not asked for an execute bit, and the PATH search needs one to run the
    // script.
    ASSERT_EQ(chmod((bin / "xdg-open").c_str(), 0755), 0);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    // Holds command substitution in both forms, a separator, an ampersand, a pipe and both kinds
    // of quote, but no space, which would have it refused. A shell that expanded it would create a
    // file named pwned.
    const std::string url = "https://example.com/?q=$(touch${IFS}pwned);echo&x='`id`'|\"";
    const bool opened = Device::OpenURL(url);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The script runs in a process of its own, so its record may appear after OpenURL has
    // returned; five seconds is the limit.
    while (!Files::Exists(record) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    setenv("PATH", oldPath.c_str(), 1);

    EXPECT_TRUE(opened);
    // The first line is the script's argument count and the second its first argument, so a link
    // split in two or altered on the way would show.
    EXPECT_EQ(Files::ReadAll(record).value_or("<not called>"), "1\n" + url + "\n");
    EXPECT_FALSE(Files::Exists("pwned"));
    EXPECT_FALSE(Files::Exists(machine.path() / "pwned"));
}

TEST_F(DeviceTest, ShareRecordsTitleAndTextOrQuietlyUsesTheClipboard) {
    {
        // The recorder lives only in this block; the second Share below runs after it is gone and
        // takes the clipboard route.
        DeviceRecorder recorder;
        EXPECT_TRUE(Device::Share("Marlowen", "Guess the picture! https://example.com/m"));
        ASSERT_EQ(recorder.Shares().size(), 1u);
        EXPECT_EQ(recorder.Shares()[0].title, "Marlowen");
        EXPECT_EQ(recorder.LastSharedText(), "Guess the picture! https://example.com/m");
    }
    EXPECT_TRUE(Device::Share("Marlowen", "no video here")) << "no SDL video: still true";
}

TEST_F(DeviceTest, AGivenIdentifierTakesThePlaceOfTheDerivedOneUntilCleared) {
    const std::string derived = Device::UniqueIdentifier();
    // Letters, digits, dot, underscore, colon and hyphen pass, up to 64 characters: 64 are taken
    // and 65 refused. The last entry is an accented letter in UTF-8, refused because its two bytes
    // lie outside ASCII.
    const std::pair<std::string, bool> cases[] = {
        {"second-device", true},       {"a.b_c:d-9", true},    {std::string(64, 'x'), true},
        {std::string(65, 'x'), false}, {"two words", false},   {"semi;colon", false},
        {"slash/es", false},           {"caf\xC3\xA9", false},
    };
    for (const auto& [id, ok] : cases) {
        // Clears the identifier the previous case may have set, so a refused one is seen to leave
        // the derived identifier in force.
        ASSERT_TRUE(Device::SetIdentifier(""));
        EXPECT_EQ(Device::SetIdentifier(id), ok) << id;
        EXPECT_EQ(Device::UniqueIdentifier(), ok ? id : derived) << id;
    }
    ASSERT_TRUE(Device::SetIdentifier(""));
    EXPECT_EQ(Device::UniqueIdentifier(), derived);
}

}  // namespace
