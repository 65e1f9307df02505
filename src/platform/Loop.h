#pragma once
// The single-threaded frame loop. One frame runs, in order:
//   1 advance the clock     2 platform events (input)   3 transfers, posted work, pending waits
//   4 delayed calls         5 timed routine waits       6 components' Update
//   7 tweens                8 end-of-frame waits         9 layout and rendering
// then structural changes queued during the frame are applied (the Cleanup hooks).
//
// The real clock measures each frame and sleeps until the next one is due; the virtual clock
// (tests) advances exactly 1/fps per frame, so every timing can be checked to the frame.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Owner.h"
#include "platform/Routine.h"
#include "platform/Scheduler.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace Platform {

enum class ClockKind { Virtual, Real };

enum class LoopPhase { PlatformEvents, Transfers, Update, Render, Cleanup };

class Loop {
  public:
    explicit Loop(ClockKind kind = ClockKind::Virtual, int framesPerSecond = 60);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // The loop that game code schedules on. The most recently constructed live loop is current.
    static Loop& Current();
    static bool HasCurrent();
    void MakeCurrent();

    const FrameClock& Clock() const { return clock_; }
    Ticks Now() const { return clock_.now; }
    double Time() const { return TicksToSeconds(clock_.now); }
    double DeltaTime() const { return TicksToSeconds(delta_); }
    std::int64_t FrameCount() const { return clock_.frame; }
    ClockKind Kind() const { return kind_; }

    // The real clock paces to this rate; the virtual clock's frame length follows it too.
    void SetTargetFrameRate(int framesPerSecond);
    int TargetFrameRate() const { return fps_; }

    Scheduler& Invokes() { return scheduler_; }
    Routines& GetRoutines() { return routines_; }
    Tweens& GetTweens() { return tweens_; }

    // Hooks for the layers above: input, HTTP, behaviours, rendering, deferred destruction. A hook
    // may add or remove hooks: one added runs from the next phase it belongs to, one removed is
    // not called again, not even later in the same phase.
    int AddHook(LoopPhase phase, std::function<void()> hook);
    void RemoveHook(int handle);

    // Thread-safe: work handed over from other threads, run at step 3 of the next frame.
    void Post(std::function<void()> work);

    // Ends every delayed call, routine and tween of an owner.
    void ForgetOwner(Owner owner);

    void Step();               // one frame (virtual: 1/fps; real: the measured time)
    void StepBy(Ticks delta);  // one frame of the given length
    void RunFrames(std::int64_t frames);
    void RunFor(double seconds);  // steps frames until at least `seconds` have passed
    // Real clock: runs until Quit(); sleeps between frames, never spins.
    void Run();
    void Quit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

  private:
    struct Hook {
        int handle;
        LoopPhase phase;
        std::function<void()> fn;
    };
    void RunHooks(LoopPhase phase);
    void DrainPosted();

    ClockKind kind_;
    int fps_;
    FrameClock clock_;
    Ticks delta_ = 0;
    Scheduler scheduler_;
    Routines routines_;
    Tweens tweens_;
    std::vector<Hook> hooks_;
    int nextHook_ = 0;
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::atomic<bool> quit_{false};
    Loop* previous_ = nullptr;
};

// Shorthands on the current loop, named as the game calls them.
void Invoke(Owner owner, std::string name, double seconds, std::function<void()> action);
void InvokeRepeating(Owner owner, std::string name, double firstDelay, double period,
                     std::function<void()> action);
void CancelInvoke(Owner owner, std::string_view name);
void CancelInvoke(Owner owner);
bool IsInvoking(Owner owner, std::string_view name);
RoutineId StartRoutine(Owner owner, Routine routine, std::string name = {});
void StopRoutine(RoutineId id);
void StopRoutines(Owner owner);
TweenRef TweenValue(Owner target, double from, double to, double seconds);
void KillTweens(Owner target, bool complete = false);

}  // namespace Platform
