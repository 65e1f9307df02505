/*
 * Pins how an Event treats its list of handlers: Add returns a handle for Remove, and Invoke calls
 * the handlers in the order they were added. The harder cases change the list from inside a
 * handler, invoke again from inside a handler, and copy an event, which must not carry the
 * handlers over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/loop/Event.h"

using Platform::Event;

namespace {

TEST(EventTest, HandlersRunInAttachOrderAndRemoveByHandle) {
    Event<int> ev;
    std::vector<std::string> calls;
    auto a = ev.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    ev.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    ev.Invoke(1);
    ev.Remove(a);
    ev.Remove(a);  // twice is harmless
    ev.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(EventTest, ChangesDuringAnInvocation) {
    Event<> ev;
    std::vector<std::string> calls;
    // Declared before the handlers because the first one captures them by reference; second gets
    // its real value only after that handler has been added.
    Event<>::Handle second = 0;
    Event<>::Handle self = 0;
    self = ev.Add([&] {
        calls.push_back("first");
        ev.Remove(self);                            // removing itself is safe
        ev.Remove(second);                          // not yet run: not called by this invocation
        ev.Add([&] { calls.push_back("added"); });  // only seen by later invocations
    });
    second = ev.Add([&] { calls.push_back("second"); });
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(EventTest, NestedInvocationSeesTheListAsItIsThen) {
    Event<int> ev;
    std::vector<int> calls;
    ev.Add([&](int depth) {
        // The depth ends the recursion: Invoke(0) calls Invoke(1), which records 1 and goes no
        // deeper.
        calls.push_back(depth);
        if (depth == 0) ev.Invoke(1);
    });
    ev.Invoke(0);
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
}

}  // namespace

namespace {

TEST(EventTest, CopyStartsEmptyAndLeavesTheOriginalAlone) {
    Event<> original;
    int calls = 0;
    auto handle = original.Add([&] { ++calls; });
    Event<> copy = original;
    EXPECT_TRUE(copy.Empty());
    // The handle belongs to the original, so removing it through the copy must leave the
    // original's handler in place, as the single call below confirms.
    copy.Remove(handle);
    original.Invoke();
    EXPECT_EQ(calls, 1);
}

}  // namespace
