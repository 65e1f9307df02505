#pragma once
// Waiting routines: C++20 coroutines that run on the frame loop.
//
//   Platform::Routine Blink(Image& img) {
//       co_await Platform::WaitForSeconds(0.5);
//       img.enabled = false;
//   }
//   Platform::StartRoutine(this, Blink(img));
//
// A started routine runs at once up to its first co_await. It then resumes on the frame loop:
// seconds, next-frame and predicate waits in step 5, end-of-frame waits in step 8, pending
// operations (transfers) in step 3. No wait ends in the same step it began, so a wait always costs
// at least one frame. A routine stopped by its owner never resumes; its frame (and locals) are
// destroyed. An exception escaping a routine is logged and ends that routine only.
// `co_await OtherRoutine()` runs the other routine under the same owner and resumes the caller in
// the step in which the other one ends.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/loop/Owner.h"
#include "platform/loop/Time.h"

namespace Platform {

// Something a routine can wait for that finishes outside the routine (an HTTP transfer, an ad).
class PendingOperation {
  public:
    virtual ~PendingOperation() = default;
    virtual bool IsDone() const = 0;
};

struct RoutineId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(RoutineId, RoutineId) = default;
};

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, Until, Pending, Child };

struct WaitState {
    WaitKind kind = WaitKind::None;
    Ticks due = 0;
    std::int64_t frame = 0;    // frame in which the wait began
    int step = 0;              // and its step
    std::uint64_t serial = 0;  // tells this wait from earlier ones of the same routine
    std::function<bool()> until;
    const PendingOperation* pending = nullptr;
    RoutineId child;
};

class Routine {
  public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr exception;
        std::string name;
        Owner owner = nullptr;
        std::uint64_t id = 0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine frame over to whoever runs it.
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // `co_await child` inside another routine.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

  private:
    Handle handle_;
};

// The awaitables. Each has a constructor (g++ 12 mishandles aggregate awaiters in co_await).
class WaitForSeconds {
  public:
    explicit WaitForSeconds(double seconds) : seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

  private:
    double seconds_;
};

class NextFrame {
  public:
    NextFrame() = default;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

class EndOfFrame {
  public:
    EndOfFrame() = default;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first step 5 after the wait began in which the predicate holds. The predicate may
// stop its own routine (it then never resumes); one that throws ends its routine, logged.
class WaitUntil {
  public:
    explicit WaitUntil(std::function<bool()> predicate) : predicate_(std::move(predicate)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}

  private:
    std::function<bool()> predicate_;
};

// The operation must outlive the wait (keep it in the routine's frame or its owner).
class WaitFor {
  public:
    explicit WaitFor(const PendingOperation& op) : op_(&op) {}
    bool await_ready() const noexcept { return op_->IsDone(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

  private:
    const PendingOperation* op_;
};

// The routines of one loop.
class Routines {
  public:
    explicit Routines(const FrameClock& clock) : clock_(clock) {}
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    RoutineId Start(Owner owner, Routine routine, std::string name = {});
    // Stopping a routine also stops the routine it is waiting on. Safe from inside the routine.
    void Stop(RoutineId id);
    void StopAll(Owner owner);
    bool IsRunning(RoutineId id) const;
    void SetParent(RoutineId child, RoutineId parent);
    // Called by the awaitables: files the routine under the step that will look at its wait, so a
    // step visits only the routines waiting for it.
    void NoteWait(Routine::Handle handle);
    std::size_t Count() const { return entries_.size(); }

    // NeverTicks when no routine waits; the clock's time when one waits for a frame, a
    // predicate, the end of a frame or a pending operation (each frame must look at it); else
    // when the first timed wait ends.
    Ticks NextDue() const;

    void ResumePending();     // step 3
    void ResumeTimed();       // step 5
    void ResumeEndOfFrame();  // step 8
    void Clear();

  private:
    struct Entry {
        Owner owner;
        Routine::Handle handle;
        RoutineId parent;  // the routine waiting for this one to end
        bool running = false;
        bool stopped = false;
    };

    enum List { PendingList, TimedList, EndOfFrameList, ListCount };
    struct Waiter {
        std::uint64_t id;
        std::uint64_t serial;
    };
    template <typename Ready>
    void ResumeList(List list, Ready ready);
    void Resume(std::uint64_t id);
    void Finish(std::uint64_t id);
    // Runs a WaitUntil predicate; false once the routine has been stopped or ended by it.
    bool AskPredicate(std::uint64_t id);

    const FrameClock& clock_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::vector<Waiter> waiting_[ListCount];
    std::vector<Waiter> scratch_;
    std::uint64_t nextId_ = 0;
    std::uint64_t nextSerial_ = 0;
};

}  // namespace Platform
