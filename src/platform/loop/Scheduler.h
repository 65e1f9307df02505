#pragma once
// Delayed and repeating calls of a named operation on an owner.
//
// A call of t seconds made at time T runs in the first frame whose time is at least T + t; calls
// due in the same frame run in due-time order, ties in the order they were made. A call made while
// due calls are running never runs in that same step, even with a zero delay.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/loop/Owner.h"
#include "platform/loop/Time.h"

namespace Platform {

class Scheduler {
  public:
    using Action = std::function<void()>;

    void Invoke(Owner owner, std::string name, Ticks now, Ticks delay, Action action);
    // First run at now + firstDelay, then every period (a period of zero or less means one frame).
    void InvokeRepeating(Owner owner, std::string name, Ticks now, Ticks firstDelay, Ticks period,
                         Action action);
    void CancelInvoke(Owner owner, std::string_view name);
    void CancelInvoke(Owner owner);
    bool IsInvoking(Owner owner, std::string_view name) const;
    bool IsInvoking(Owner owner) const;

    // Runs every call due at `now` that was made before this step began. A repeating call runs at
    // most once per step; if it fell behind it catches up one period per frame.
    void RunDue(Ticks now);

    std::size_t PendingCount() const { return queue_.size(); }
    // When the first call is due; NeverTicks with none.
    Ticks NextDue() const { return queue_.empty() ? NeverTicks : queue_.begin()->first.first; }
    void Clear();

  private:
    using Key = std::pair<Ticks, std::uint64_t>;  // due time, sequence number
    struct Entry {
        Owner owner;
        std::string name;
        Ticks period;  // 0 for a one-shot call
        std::shared_ptr<Action> action;
    };

    void Insert(Owner owner, std::string name, Ticks due, Ticks period,
                std::shared_ptr<Action> action);
    void Erase(std::map<Key, Entry>::iterator it);

    std::map<Key, Entry> queue_;
    std::unordered_multimap<Owner, Key> byOwner_;
    std::uint64_t nextSeq_ = 0;
};

}  // namespace Platform
