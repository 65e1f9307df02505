/*
 * Runs coroutines as routines on the frame loop. A co_await fills a WaitState stamped with the
 * current frame and step, stores it in the coroutine's promise and files a note in one of three
 * lists; steps 3, 5 and 8 of a frame each visit one list and resume the routines whose wait is
 * over. Stopping a routine leaves its note behind, to be dropped when the list is next visited.
 * From Start on, entries_ owns the coroutine frame, and a routine still on the stack is only
 * marked as stopped, then destroyed once it has given control back.
 */
#include "platform/loop/Routine.h"

#include <algorithm>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"

namespace Platform {

namespace {
WaitState BeginWait(WaitKind kind) {
    const FrameClock& clock = Loop::Current().Clock();
    WaitState w;
    w.kind = kind;
    w.frame = clock.frame;
    w.step = clock.step;
    return w;
}

void Suspend(Routine::Handle h, WaitState w) {
    // Stored before NoteWait, which reads the kind from the promise and writes the serial into it.
    h.promise().wait = std::move(w);
    Loop::Current().GetRoutines().NoteWait(h);
}
}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    // Only a routine that was never started still has its handle here; Start takes it with
    // Release.
    if (handle_) handle_.destroy();
}

bool Routine::await_suspend(Handle parent) {
    Routines& routines = Loop::Current().GetRoutines();
    const RoutineId child = routines.Start(parent.promise().owner, std::move(*this));
    // Returning false lets the parent carry on without suspending, so a child that never waits
    // costs no frame. An empty child gives id 0 and ends up here too.
    if (!routines.IsRunning(child)) return false;  // ended before its first wait
    WaitState w = BeginWait(WaitKind::Child);
    w.child = child;
    Suspend(parent, std::move(w));
    // Set only now, because the child has already run to its first wait inside Start. It cannot
    // end in between: only a later step resumes it.
    routines.SetParent(child, RoutineId{parent.promise().id});
    return true;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    WaitState w = BeginWait(WaitKind::Seconds);
    // Counted from the frame's clock, not from the moment of the call, so all waits of equal
    // length begun in one frame fall due together.
    w.due = AddTicks(Loop::Current().Clock().now, SecondsToTicks(seconds_));
    Suspend(h, std::move(w));
}

void NextFrame::await_suspend(Routine::Handle h) const {
    Suspend(h, BeginWait(WaitKind::NextFrame));
}

void EndOfFrame::await_suspend(Routine::Handle h) const {
    Suspend(h, BeginWait(WaitKind::EndOfFrame));
}

void WaitUntil::await_suspend(Routine::Handle h) {
    WaitState w = BeginWait(WaitKind::Until);
    // The predicate moves into the promise and lives there until Resume resets the wait, after the
    // last call to it has returned.
    w.until = std::move(predicate_);
    Suspend(h, std::move(w));
}

void WaitFor::await_suspend(Routine::Handle h) const {
    WaitState w = BeginWait(WaitKind::Pending);
    w.pending = op_;
    Suspend(h, std::move(w));
}

Routines::~Routines() {
    Clear();
}

RoutineId Routines::Start(Owner owner, Routine routine, std::string name) {
    if (!routine) return {};
    Routine::Handle handle = routine.Release();
    // Ids begin at 1, so 0 can mean "no routine": a parent of 0 is never found in entries_.
    const std::uint64_t id = ++nextId_;
    handle.promise().owner = owner;
    handle.promise().id = id;
    handle.promise().name = std::move(name);
    entries_.emplace(id, Entry{owner, handle, {}, false, false});
    // Runs the body up to its first wait, so the id returned may belong to a routine that has
    // already ended.
    Resume(id);
    return RoutineId{id};
}

void Routines::SetParent(RoutineId child, RoutineId parent) {
    auto it = entries_.find(child.value);
    if (it != entries_.end()) it->second.parent = parent;
}

void Routines::NoteWait(Routine::Handle handle) {
    WaitState& wait = handle.promise().wait;
    wait.serial = ++nextSerial_;
    // Seconds, NextFrame, Until and Child waits share this list. Child is among them because a
    // stopped child never reaches Finish, so step 5 has to notice it.
    List list = TimedList;
    if (wait.kind == WaitKind::Pending) list = PendingList;
    if (wait.kind == WaitKind::EndOfFrame) list = EndOfFrameList;
    waiting_[list].push_back(Waiter{handle.promise().id, wait.serial});
}

void Routines::Stop(RoutineId id) {
    auto it = entries_.find(id.value);
    if (it == entries_.end() || it->second.stopped) return;
    Entry& entry = it->second;
    // Marked before the child is stopped, so a call that comes back to this routine returns at
    // once.
    entry.stopped = true;
    const WaitState& wait = entry.handle.promise().wait;
    if (wait.kind == WaitKind::Child) Stop(wait.child);
    // Looked up again, as destroying the child's frame runs destructors that may change entries_.
    it = entries_.find(id.value);
    if (it != entries_.end() && !it->second.running) {
        it->second.handle.destroy();
        entries_.erase(it);
    }
}

void Routines::StopAll(Owner owner) {
    // Ids are collected first because Stop erases entries, a waited-on child's included; an id
    // already gone is ignored.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : entries_) {
        if (entry.owner == owner) ids.push_back(id);
    }
    for (std::uint64_t id : ids) Stop(RoutineId{id});
}

bool Routines::IsRunning(RoutineId id) const {
    auto it = entries_.find(id.value);
    return it != entries_.end() && !it->second.stopped;
}

void Routines::Resume(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.stopped || it->second.running) return;
    Routine::Handle handle = it->second.handle;
    // Drops the finished wait before the body runs: the serial falls back to 0, which no note
    // carries, and Stop sees no child to follow.
    handle.promise().wait = WaitState{};
    it->second.running = true;
    handle.resume();
    // The body may have started or stopped other routines; this entry is still there because a
    // running routine is only marked, never erased.
    it = entries_.find(id);
    it->second.running = false;
    if (it->second.stopped) {
        handle.destroy();
        entries_.erase(it);
        return;
    }
    // The coroutine suspends at its end instead of freeing itself, so Finish can still read the
    // exception and name from its promise.
    if (handle.done()) Finish(id);
}

void Routines::Finish(std::uint64_t id) {
    auto it = entries_.find(id);
    Routine::Handle handle = it->second.handle;
    const RoutineId parent = it->second.parent;
    if (handle.promise().exception) {
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(handle.promise().exception);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        const std::string& name = handle.promise().name;
        Log::Error("Routine " + (name.empty() ? std::string("(unnamed)") : name) +
                   " ended by an exception: " + what);
    }
    handle.destroy();
    entries_.erase(it);
    auto p = entries_.find(parent.value);
    if (p != entries_.end()) {
        const WaitState& wait = p->second.handle.promise().wait;
        // Resumes the parent inside the child's own step. If A waits on B and B on C, the end of C
        // can run all three to completion in one step. The parent isn't told of an exception; it
        // was only logged.
        if (wait.kind == WaitKind::Child && wait.child.value == id) Resume(parent.value);
    }
}

bool Routines::AskPredicate(std::uint64_t id) {
    auto it = entries_.find(id);
    Routine::Handle handle = it->second.handle;
    // Marked as running, so that a predicate stopping its own routine (or its owner's) only marks
    // it: the predicate, and the frame its captures may point into, live until it has returned.
    it->second.running = true;
    bool answer = false;
    std::exception_ptr fault;
    try {
        answer = handle.promise().wait.until();
    } catch (...) {
        fault = std::current_exception();
    }
    it = entries_.find(id);  // the predicate may have started routines
    it->second.running = false;
    if (it->second.stopped) {
        handle.destroy();
        entries_.erase(it);
        // ResumeList keeps the note after a false, but drops it on the next visit since the entry
        // is gone.
        return false;
    }
    if (fault) {
        // Like an exception escaping the routine's body: logged, and only this routine ends.
        handle.promise().exception = fault;
        Finish(id);
        return false;
    }
    return answer;
}

template <typename Ready>
void Routines::ResumeList(List list, Ready ready) {
    if (waiting_[list].empty()) return;
    std::vector<Waiter> visit;
    visit.swap(scratch_);  // reused between steps; a step never nests inside another
    visit.clear();
    visit.swap(waiting_[list]);
    // Waits begun while this step runs go to waiting_[list] and are looked at next time.
    std::vector<Waiter> kept;
    kept.reserve(visit.size());
    for (const Waiter& w : visit) {
        auto it = entries_.find(w.id);
        if (it == entries_.end() || it->second.stopped) continue;
        const WaitState& wait = it->second.handle.promise().wait;
        // Arises when Finish resumes a parent directly: its Child note, say serial 2, stays in the
        // timed list while its next wait gets serial 3.
        if (wait.serial != w.serial) continue;  // a stale note; the routine waits on something else
        if (ready(w.id, wait)) {
            Resume(w.id);
        } else {
            kept.push_back(w);
        }
    }
    kept.insert(kept.end(), waiting_[list].begin(), waiting_[list].end());
    waiting_[list].swap(kept);
    scratch_.swap(visit);
}

Ticks Routines::NextDue() const {
    Ticks due = NeverTicks;
    for (const auto& list : waiting_) {
        for (const Waiter& w : list) {
            const auto it = entries_.find(w.id);
            if (it == entries_.end() || it->second.stopped) continue;
            const WaitState& wait = it->second.handle.promise().wait;
            if (wait.serial != w.serial) continue;
            switch (wait.kind) {
                case WaitKind::Seconds:
                    due = std::min(due, wait.due);
                    break;
                case WaitKind::Child:
                case WaitKind::None:
                    break;  // the routine waited on has a wait of its own
                default:
                    // The current time is enough to keep Loop::AtRest false, so the remaining
                    // notes need no look.
                    return clock_.now;
            }
        }
    }
    return due;
}

void Routines::ResumePending() {
    ResumeList(PendingList, [](std::uint64_t, const WaitState& w) {
        return w.kind == WaitKind::Pending && w.pending->IsDone();
    });
}

void Routines::ResumeTimed() {
    const FrameClock& c = clock_;
    ResumeList(TimedList, [&](std::uint64_t id, const WaitState& w) {
        switch (w.kind) {
            case WaitKind::Seconds:
                // The frame test makes even WaitForSeconds(0) last a frame: begun in frame 10, it
                // is due at once but ends in frame 11.
                return c.frame > w.frame && c.now >= w.due;
            case WaitKind::NextFrame:
                return c.frame > w.frame;
            case WaitKind::Until:
                return c.frame > w.frame && AskPredicate(id);
            case WaitKind::Child:
                return !IsRunning(w.child);  // the routine it waited on was stopped
            default:
                return false;
        }
    });
}

void Routines::ResumeEndOfFrame() {
    const FrameClock& c = clock_;
    ResumeList(EndOfFrameList, [&](std::uint64_t, const WaitState& w) {
        // A wait begun in step 5 of frame 10 ends in step 8 of that same frame; one begun in step
        // 8 or 9 ends in frame 11.
        return w.kind == WaitKind::EndOfFrame && (c.frame > w.frame || w.step < 8);
    });
}

void Routines::Clear() {
    // Destroys every frame without looking at the running mark, so no routine may be on the stack.
    // Parents aren't resumed, and the id and serial counters go on, so old ids match nothing new.
    for (auto& [id, entry] : entries_) entry.handle.destroy();
    entries_.clear();
    for (auto& list : waiting_) list.clear();
}

}  // namespace Platform
