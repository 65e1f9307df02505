#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Loop.h"

using namespace Platform;

namespace {

// Something that registers a hook and removes it when it goes, as the scene and the host do.
struct Hooked {
    Hooked(Loop& loop, std::vector<std::string>& trace) : loop(loop) {
        handle = loop.AddHook(LoopPhase::Update, [this, &trace] { trace.push_back(name); });
    }
    ~Hooked() { loop.RemoveHook(handle); }
    Loop& loop;
    int handle;
    std::string name = "second";
};

TEST(LoopTest, AHookRemovedByAnEarlierHookOfTheSamePhaseIsNotCalled) {
    Loop loop;
    std::vector<std::string> trace;
    std::unique_ptr<Hooked> second;
    loop.AddHook(LoopPhase::Update, [&] {
        trace.push_back("first");
        second.reset();  // the owner of the next hook goes, its hook with it
    });
    second = std::make_unique<Hooked>(loop, trace);
    int added = 0;
    loop.AddHook(LoopPhase::Update, [&] {
        if (added++ == 0) loop.AddHook(LoopPhase::Update, [&] { trace.push_back("added"); });
    });
    loop.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"first"}));
    loop.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "first", "added"}))
        << "a hook added during a phase runs from the next frame";
}

}  // namespace
