#include "support/ScreenShots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

namespace Testing {

void ScreenShots::Publish(const std::string& name) const {
    const char* out = std::getenv("MARLOWEN_SCREENS_OUT");
    if (out == nullptr || *out == '\0') return;
    const auto target = std::filesystem::path(out) / name;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (std::filesystem::exists(target, ec)) {
        ADD_FAILURE() << name << " is published by another test too";
        return;
    }
    std::filesystem::copy_file(Path(name), target, ec);
    EXPECT_FALSE(ec) << name << ": " << ec.message();
}

}  // namespace Testing
