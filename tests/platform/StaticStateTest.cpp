#include <gtest/gtest.h>

#include "platform/loop/StaticState.h"

namespace {

using Platform::StaticState;

// State of this file's own, registered once for the whole test program like the game's.
int definedAs = 3;
int resetOnly;
int resetCount = 0;

const StaticState::Reset definedReset{[] {
    definedAs = 3;
    ++resetCount;
}};
const StaticState::Reset initialReset{[] { resetOnly = 7; }, StaticState::Start::ByReset};

struct Screen {
    static Screen* instance;
};
Screen* Screen::instance = nullptr;

TEST(StaticStateTest, AResetRunsAtStartOnlyWhenItHoldsTheInitialValues) {
    // Before any case ran ResetAll, resetOnly had no value but the one its reset gave it.
    EXPECT_EQ(resetOnly, 7);
    definedAs = 9;
    resetOnly = 9;
    const int before = resetCount;
    StaticState::ResetAll();
    EXPECT_EQ(definedAs, 3);
    EXPECT_EQ(resetOnly, 7);
    EXPECT_EQ(resetCount, before + 1);
}

TEST(StaticStateTest, TheInstanceSlotStaysWithTheObjectThatTookItLast) {
    Screen older, newer;
    for (const bool olderEndsFirst : {true, false}) {
        Screen::instance = nullptr;
        StaticState::Claim(Screen::instance, &older);
        StaticState::Claim(Screen::instance, &newer);
        if (olderEndsFirst) {
            // An old screen going away must not take the slot from the one that replaced it.
            StaticState::Release(Screen::instance, &older);
            EXPECT_EQ(Screen::instance, &newer) << "older ends first";
            StaticState::Release(Screen::instance, &newer);
        } else {
            StaticState::Release(Screen::instance, &newer);
            EXPECT_EQ(Screen::instance, nullptr) << "newer ends first";
            StaticState::Release(Screen::instance, &older);
        }
        EXPECT_EQ(Screen::instance, nullptr);
    }
}

}  // namespace
