/*
 * Checks the timestamp text: local time to the second, with no fraction and no zone suffix, taken
 * from a clock that can be replaced. The first test sets a zone and a clock for each case; the
 * second drops the fixture's pinned clock through the reset.
 */
#include <gtest/gtest.h>

#include <regex>

#include "CoreTest.h"
#include "core/CurrentTimeConstant.h"
#include "platform/loop/StaticState.h"

class CurrentTimeConstantTest : public CoreTesting::CoreTest {};

TEST_F(CurrentTimeConstantTest, LocalTimeWithoutFractionOrZone) {
    using namespace std::chrono;
    // POSIX zone offsets count westward: "JST-9" is nine hours ahead of UTC, so 18:05:09 becomes
    // 03:05:09 the next day, and "EST5" is five behind, so 04:00 on 1 January becomes 23:00 on 31
    // December. The 999 milliseconds are cut off, not rounded up.
    const struct {
        const char* zone;
        system_clock::time_point moment;
        const char* expected;
    } cases[] = {
        {"UTC0", CoreTesting::PinnedMoment(), "2020-03-07T18:05:09"},
        {"JST-9", CoreTesting::PinnedMoment(), "2020-03-08T03:05:09"},  // past midnight locally
        {"UTC0",
         sys_days{year{2021} / January / 2} + hours{3} + minutes{4} + seconds{5} +
             milliseconds{999},
         "2021-01-02T03:04:05"},
        {"EST5", sys_days{year{2021} / January / 1} + hours{4}, "2020-12-31T23:00:00"},
    };
    for (const auto& c : cases) {
        SetZone(c.zone);
        CurrentTimeConstant::SetClock([&] { return c.moment; });
        EXPECT_EQ(CurrentTimeConstant::CurrentTime(), c.expected) << c.zone << " " << c.expected;
    }
}

TEST_F(CurrentTimeConstantTest, TheResetGoesBackToTheSystemClock) {
    Platform::StaticState::ResetAll();
    EXPECT_TRUE(std::regex_match(CurrentTimeConstant::CurrentTime(),
                                 std::regex(R"(20\d\d-[01]\d-[0-3]\dT[0-2]\d:[0-5]\d:[0-6]\d)")));
    // The pinned text would match the pattern too, so this line is what shows the clock was
    // dropped.
    EXPECT_NE(CurrentTimeConstant::CurrentTime(), CoreTesting::PinnedText);
}
