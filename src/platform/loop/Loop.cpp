#include "platform/loop/Loop.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/loop/Guarded.h"

namespace Platform {

namespace {
Loop* current = nullptr;
}

Loop::Loop(ClockKind kind, int framesPerSecond)
    : kind_(kind), fps_(std::max(framesPerSecond, 1)), routines_(clock_), tweens_(clock_) {
    previous_ = current;
    current = this;
}

Loop::~Loop() {
    // Routines may hold things that log or schedule as they unwind; end them while still current.
    routines_.Clear();
    tweens_.Clear();
    scheduler_.Clear();
    if (current == this) current = previous_;
}

Loop& Loop::Current() {
    if (!current) throw std::logic_error("no frame loop is running");
    return *current;
}

bool Loop::HasCurrent() {
    return current != nullptr;
}

void Loop::MakeCurrent() {
    current = this;
}

void Loop::SetTargetFrameRate(int framesPerSecond) {
    fps_ = std::max(framesPerSecond, 1);
}

int Loop::AddHook(LoopPhase phase, std::function<void()> hook) {
    hooks_.push_back(Hook{++nextHook_, phase, std::move(hook)});
    return nextHook_;
}

void Loop::RemoveHook(int handle) {
    std::erase_if(hooks_, [&](const Hook& h) { return h.handle == handle; });
}

void Loop::RunHooks(LoopPhase phase) {
    // Copied so that a hook may add or remove hooks. One removed by an earlier hook of the same
    // phase is not called: whatever it would run on may be gone with it.
    const auto hooks = hooks_;
    for (const Hook& h : hooks) {
        if (h.phase != phase) continue;
        const bool removed = std::none_of(hooks_.begin(), hooks_.end(), [&](const Hook& live) {
            return live.handle == h.handle;
        });
        if (!removed) RunGuarded("Frame hook", h.fn);
    }
}

void Loop::Post(std::function<void()> work) {
    std::function<void()> wake;
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(work));
        wake = rester_.wake;
    }
    postedArrived_.notify_one();
    if (wake) wake();
}

void Loop::SetRester(Rester rester) {
    std::lock_guard lock(postedMutex_);
    rester_ = std::move(rester);
}

bool Loop::AtRest() const {
    if (awake_ || tweens_.Count() > 0) return false;
    {
        std::lock_guard lock(postedMutex_);
        if (!posted_.empty()) return false;
    }
    return routines_.NextDue() > clock_.now;
}

Ticks Loop::NextDue() const {
    return std::min(scheduler_.NextDue(), routines_.NextDue());
}

std::chrono::nanoseconds Loop::Rest(std::chrono::nanoseconds sinceFrame) {
    using namespace std::chrono;
    if (quit_ || !restWhenIdle_ || !AtRest()) return nanoseconds(0);
    const Ticks due = NextDue();
    // With nothing due at all, an hour at a time: an event or posted work ends it sooner.
    nanoseconds wait = hours(1);
    if (due != NeverTicks) {
        const Ticks ahead = due - clock_.now;
        if (ahead <= 0) return nanoseconds(0);
        // Rounded up, so that the frame after the rest is at or past the due time; the time
        // since this frame began counts towards it.
        wait = nanoseconds((ahead * 1'000'000'000LL + TicksPerSecond - 1) / TicksPerSecond) -
               sinceFrame;
        if (wait <= nanoseconds(0)) return nanoseconds(0);
        wait = std::min<nanoseconds>(wait, hours(1));
    }
    ++rests_;
    const auto start = steady_clock::now();
    std::function<void(nanoseconds)> waiter;
    {
        std::unique_lock lock(postedMutex_);
        waiter = rester_.wait;
        if (!waiter) {
            postedArrived_.wait_for(lock, wait, [this] { return !posted_.empty() || quit_; });
            return duration_cast<nanoseconds>(steady_clock::now() - start);
        }
    }
    waiter(wait);
    return duration_cast<nanoseconds>(steady_clock::now() - start);
}

void Loop::DrainPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(postedMutex_);
        work.swap(posted_);
    }
    for (auto& w : work) RunGuarded("Posted work", w);
}

void Loop::ForgetOwner(Owner owner) {
    scheduler_.CancelInvoke(owner);
    routines_.StopAll(owner);
    tweens_.Kill(owner);
}

void Loop::Step() {
    StepBy(TicksPerSecond / fps_);
}

void Loop::StepBy(Ticks delta) {
    Loop* outer = current;
    current = this;
    delta_ = delta;
    awake_ = false;
    clock_.step = 1;
    clock_.now += delta;
    ++clock_.frame;
    clock_.step = 2;
    RunHooks(LoopPhase::PlatformEvents);
    clock_.step = 3;
    DrainPosted();
    RunHooks(LoopPhase::Transfers);
    routines_.ResumePending();
    clock_.step = 4;
    scheduler_.RunDue(clock_.now);
    clock_.step = 5;
    routines_.ResumeTimed();
    clock_.step = 6;
    RunHooks(LoopPhase::Update);
    clock_.step = 7;
    tweens_.Advance();
    clock_.step = 8;
    routines_.ResumeEndOfFrame();
    clock_.step = 9;
    RunHooks(LoopPhase::Render);
    RunHooks(LoopPhase::Cleanup);
    clock_.step = 0;
    current = outer;
}

void Loop::RunFrames(std::int64_t frames) {
    for (std::int64_t i = 0; i < frames && !quit_; ++i) Step();
}

void Loop::RunFor(double seconds) {
    const Ticks end = AddTicks(clock_.now, SecondsToTicks(seconds));
    while (clock_.now < end && !quit_) Step();
}

void Loop::Run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    auto next = last;
    Clock::duration rested{0};
    while (!quit_) {
        const auto period = std::chrono::nanoseconds(1'000'000'000LL / fps_);
        next += period;
        const auto start = Clock::now();
        // A long stall (debugger, suspended laptop) must not fast-forward game time in one leap;
        // a rest the loop chose is no stall, and counts whole.
        const auto measured =
            std::min<Clock::duration>(start - last - rested, std::chrono::milliseconds(250)) +
            rested;
        last = start;
        const Ticks delta = std::chrono::duration_cast<std::chrono::nanoseconds>(measured).count() *
                            TicksPerSecond / 1'000'000'000LL;
        StepBy(std::max<Ticks>(delta, 1));
        const auto now = Clock::now();
        if (now > next + period) next = now;  // fell behind: do not try to catch up with a burst
        std::this_thread::sleep_until(next);
        rested = Rest(Clock::now() - start);
        // After a rest the frame rate counts from its end, not from before it.
        if (rested.count() > 0) next = Clock::now();
    }
}

void Invoke(Owner owner, std::string name, double seconds, std::function<void()> action) {
    Loop& loop = Loop::Current();
    loop.Invokes().Invoke(owner, std::move(name), loop.Now(), SecondsToTicks(seconds),
                          std::move(action));
}

void InvokeRepeating(Owner owner, std::string name, double firstDelay, double period,
                     std::function<void()> action) {
    Loop& loop = Loop::Current();
    loop.Invokes().InvokeRepeating(owner, std::move(name), loop.Now(), SecondsToTicks(firstDelay),
                                   SecondsToTicks(period), std::move(action));
}

void CancelInvoke(Owner owner, std::string_view name) {
    Loop::Current().Invokes().CancelInvoke(owner, name);
}

void CancelInvoke(Owner owner) {
    Loop::Current().Invokes().CancelInvoke(owner);
}

bool IsInvoking(Owner owner, std::string_view name) {
    return Loop::Current().Invokes().IsInvoking(owner, name);
}

RoutineId StartRoutine(Owner owner, Routine routine, std::string name) {
    return Loop::Current().GetRoutines().Start(owner, std::move(routine), std::move(name));
}

void StopRoutine(RoutineId id) {
    Loop::Current().GetRoutines().Stop(id);
}

void StopRoutines(Owner owner) {
    Loop::Current().GetRoutines().StopAll(owner);
}

TweenRef TweenValue(Owner target, double from, double to, double seconds) {
    return Loop::Current().GetTweens().Value(target, from, to, seconds);
}

void KillTweens(Owner target, bool complete) {
    Loop::Current().GetTweens().Kill(target, complete);
}

}  // namespace Platform
