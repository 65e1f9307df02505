#pragma once
// The fixture of the core tests: the shared game fixture, plus a pinned clock and time zone so
// that timestamp texts (registered_date, answered_on, unlocked_on) come out exactly.
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/CurrentTimeConstant.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"

namespace CoreTesting {

// 2020-03-07T18:05:09 in UTC.
inline std::chrono::system_clock::time_point PinnedMoment() {
    using namespace std::chrono;
    return sys_days{year{2020} / March / 7} + hours{18} + minutes{5} + seconds{9};
}

inline constexpr const char* PinnedText = "2020-03-07T18:05:09";

class CoreTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
        SetZone("UTC0");
        CurrentTimeConstant::SetClock(PinnedMoment);
    }
    void TearDown() override {
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        GameTest::TearDown();
    }

    static void SetZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    // The whole file under the data directory, or "<missing>".
    std::string FileText(const std::string& name) const {
        return Platform::Files::ReadAll(dataDir() / name).value_or("<missing>");
    }

  private:
    std::optional<std::string> savedZone_;
};

}  // namespace CoreTesting
