#pragma once
// The single-threaded frame loop. One frame runs, in order:
//   1 advance the clock     2 platform events (input)   3 transfers, posted work, pending waits
//   4 delayed calls         5 timed routine waits       6 components' Update
//   7 tweens                8 end-of-frame waits         9 layout and rendering
// then structural changes queued during the frame are applied (the Cleanup hooks).
//
// The real clock measures each frame and sleeps until the next one is due; the virtual clock
// (tests) advances exactly 1/fps per frame, so every timing can be checked to the frame.
//
// At rest the real clock does not step at all: after a frame in which nothing moved (no tween, no
// routine waiting for a frame or a transfer, no posted work, and nobody called KeepAwake: the host
// does when a frame drew something new, the HTTP client while transfers run), Run() waits until
// the next delayed call or timed routine is due, or until an event or posted work arrives. The
// frame after a rest advances the clock by the whole rest, so what was due runs in it, as it
// would have in the first frame at or after its time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/loop/Owner.h"
#include "platform/loop/Routine.h"
#include "platform/loop/Scheduler.h"
#include "platform/loop/Time.h"
#include "platform/loop/Tween.h"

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

    // Thread-safe: work handed over from other threads, run at step 3 of the next frame. Ends a
    // rest.
    void Post(std::function<void()> work);

    // The frame after this one must run at the frame rate, even if nothing else moves: for what
    // changes without a tween, a routine or a timer (something drawn differently, a transfer, a
    // job done a slice a frame).
    void KeepAwake() { awake_ = true; }
    // Whether the last frame left anything moving; if not, when the next thing is due (NeverTicks
    // for nothing at all). What Run() rests on; public for tests.
    bool AtRest() const;
    Ticks NextDue() const;
    // Run() rests only while this is on (the default); off, it steps at the frame rate always.
    void SetRestWhenIdle(bool on) { restWhenIdle_ = on; }
    // How Run() rests: `wait` blocks for at most the time given or until `wake` is called (from
    // any thread). Unset, a condition variable that Post wakes; a window sets SDL's event wait.
    struct Rester {
        std::function<void(std::chrono::nanoseconds)> wait;
        std::function<void()> wake;
    };
    void SetRester(Rester rester);
    // How many times Run() has rested; for the benchmarks.
    std::int64_t RestCount() const { return rests_; }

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
    // Waits as AtRest and NextDue allow, `sinceFrame` after the last frame began; how long.
    std::chrono::nanoseconds Rest(std::chrono::nanoseconds sinceFrame);

    ClockKind kind_;
    int fps_;
    FrameClock clock_;
    Ticks delta_ = 0;
    Scheduler scheduler_;
    Routines routines_;
    Tweens tweens_;
    std::vector<Hook> hooks_;
    int nextHook_ = 0;
    mutable std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::atomic<bool> quit_{false};
    bool awake_ = true;
    bool restWhenIdle_ = true;
    std::int64_t rests_ = 0;
    Rester rester_;
    std::condition_variable postedArrived_;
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
