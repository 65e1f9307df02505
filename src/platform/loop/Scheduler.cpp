/*
 * Keeps pending calls in a map ordered by due time, then by sequence number, next to an index from
 * owner to keys. Scheduling fills both and cancelling empties both, so an index key can be looked
 * up in the queue without a check. The step runner works from a snapshot of keys, which lets
 * actions schedule or cancel freely.
 */
#include "platform/loop/Scheduler.h"

#include <vector>

#include "platform/loop/Guarded.h"

namespace Platform {

void Scheduler::Insert(Owner owner, std::string name, Ticks due, Ticks period,
                       std::shared_ptr<Action> action) {
    const Key key{due, nextSeq_++};
    queue_.emplace(key, Entry{owner, std::move(name), period, std::move(action)});
    byOwner_.emplace(owner, key);
}

// The index entry goes first because the search reads the owner and key through `it`, which the
// last line invalidates.
void Scheduler::Erase(std::map<Key, Entry>::iterator it) {
    auto [first, last] = byOwner_.equal_range(it->second.owner);
    for (auto o = first; o != last; ++o) {
        if (o->second == it->first) {
            byOwner_.erase(o);
            break;
        }
    }
    queue_.erase(it);
}

void Scheduler::Invoke(Owner owner, std::string name, Ticks now, Ticks delay, Action action) {
    Insert(owner, std::move(name), AddTicks(now, std::max<Ticks>(delay, 0)), 0,
           std::make_shared<Action>(std::move(action)));
}

void Scheduler::InvokeRepeating(Owner owner, std::string name, Ticks now, Ticks firstDelay,
                                Ticks period, Action action) {
    // A period of at least 1 keeps the call repeating, since 0 marks a one-shot.
    Insert(owner, std::move(name), AddTicks(now, std::max<Ticks>(firstDelay, 0)),
           std::max<Ticks>(period, 1), std::make_shared<Action>(std::move(action)));
}

void Scheduler::CancelInvoke(Owner owner, std::string_view name) {
    auto [first, last] = byOwner_.equal_range(owner);
    // Keys are gathered first because Erase removes index nodes this loop would still be walking.
    std::vector<Key> doomed;
    for (auto o = first; o != last; ++o) {
        if (queue_.at(o->second).name == name) doomed.push_back(o->second);
    }
    for (const Key& key : doomed) Erase(queue_.find(key));
}

void Scheduler::CancelInvoke(Owner owner) {
    auto [first, last] = byOwner_.equal_range(owner);
    for (auto o = first; o != last; ++o) queue_.erase(o->second);
    byOwner_.erase(owner);
}

bool Scheduler::IsInvoking(Owner owner, std::string_view name) const {
    auto [first, last] = byOwner_.equal_range(owner);
    for (auto o = first; o != last; ++o) {
        if (queue_.at(o->second).name == name) return true;
    }
    return false;
}

bool Scheduler::IsInvoking(Owner owner) const {
    return byOwner_.count(owner) > 0;
}

void Scheduler::RunDue(Ticks now) {
    // Calls added by actions get numbers from `limit` up.
    const std::uint64_t limit = nextSeq_;
    std::vector<Key> due;
    for (auto it = queue_.begin(); it != queue_.end() && it->first.first <= now; ++it) {
        if (it->first.second < limit) due.push_back(it->first);
    }
    for (const Key& key : due) {
        auto it = queue_.find(key);
        if (it == queue_.end()) continue;  // cancelled by an earlier call of this step
        std::shared_ptr<Action> action = it->second.action;
        // A repeating call is put back before it runs so that it can cancel itself by name.
        if (it->second.period > 0) {
            // Counted from the due time, not from `now`: due 100 with period 10, run at 135, is
            // next due at 110 and waits for a later step. Inserting leaves `it` valid.
            Insert(it->second.owner, it->second.name, AddTicks(key.first, it->second.period),
                   it->second.period, action);
        }
        const std::string what = "Delayed call " + it->second.name;
        // Gone before it runs, so a one-shot no longer counts as invoking inside its own action;
        // `action` and `what` outlive the entry.
        Erase(it);
        RunGuarded(what.c_str(), *action);
    }
}

void Scheduler::Clear() {
    queue_.clear();
    byOwner_.clear();
}

}  // namespace Platform
