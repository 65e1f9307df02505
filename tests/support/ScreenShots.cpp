/*
 * Copies a saved picture, and the texts record beside it if there is one, from the test's own
 * directory into the directories that two environment variables name. The two destinations are
 * independent, and one whose variable is unset or empty is skipped. Trouble is reported as a test
 * failure, not thrown.
 */
#include "support/ScreenShots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

namespace Testing {

namespace {

// NAME.texts.json beside NAME.png: the texts the picture shows, written with it.
std::string TextsNameOf(const std::string& name) {
    // Only the last extension is replaced: "menu.dark.png" gives "menu.dark.texts.json".
    return std::filesystem::path(name).replace_extension(".texts.json").string();
}

void CopyTo(const char* variable, const std::filesystem::path& from, const std::string& name) {
    const char* out = std::getenv(variable);
    if (out == nullptr || *out == '\0') return;
    const auto target = std::filesystem::path(out) / name;
    std::error_code ec;
    // The name may hold subdirectories, which must exist before the copy. An error here shows up
    // as a failing copy below.
    std::filesystem::create_directories(target.parent_path(), ec);
    if (std::filesystem::exists(target, ec)) {
        ADD_FAILURE() << name << " is published by another test too";
        return;
    }
    std::filesystem::copy_file(from / name, target, ec);
    EXPECT_FALSE(ec) << name << ": " << ec.message();
    const std::string texts = TextsNameOf(name);
    if (texts == name || !std::filesystem::exists(from / texts, ec)) return;
    std::filesystem::copy_file(from / texts, std::filesystem::path(out) / texts,
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << texts << ": " << ec.message();
}

}  // namespace

void ScreenShots::Publish(const std::string& name) const {
    CopyTo("MARLOWEN_SCREENS_OUT", dir(), name);
    CopyTo("MARLOWEN_SCREENS_CHECK", dir(), name);
}

}  // namespace Testing
