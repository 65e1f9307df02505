// Entry point. Until the game's screens are assembled this runs a short demonstration of the frame
// loop: delayed, repeating and routine waits on the real clock, printed as they happen.
#include <cstdio>
#include <string>

#include "platform/Log.h"
#include "platform/Loop.h"

namespace {

Platform::Routine Countdown(Platform::Loop& loop) {
    for (int i = 3; i > 0; --i) {
        Platform::Log::Info("routine: " + std::to_string(i) + " at " + std::to_string(loop.Time()));
        co_await Platform::WaitForSeconds(0.5);
    }
    Platform::Log::Info("routine: done at " + std::to_string(loop.Time()));
}

}  // namespace

int main() {
    Platform::Loop loop(Platform::ClockKind::Real, 60);
    int owner = 0;
    Platform::InvokeRepeating(&owner, "Tick", 0.25, 0.5, [&] {
        Platform::Log::Info("repeating call at " + std::to_string(loop.Time()));
    });
    Platform::StartRoutine(&owner, Countdown(loop));
    Platform::Invoke(&owner, "Quit", 2.0, [&] {
        Platform::Log::Info("quitting after " + std::to_string(loop.FrameCount()) + " frames");
        loop.Quit();
    });
    loop.Run();
    return 0;
}
