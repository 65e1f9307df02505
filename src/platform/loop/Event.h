#pragma once
// A multicast event: handlers are added and removed by handle and run in the order they were added.
//
// Re-entrancy: an invocation runs the handlers that were attached when it began. A handler added
// during an invocation is not called by that invocation (only by later ones); a handler removed
// during an invocation is not called by it if it has not run yet. A handler may remove itself, add
// others, or invoke the same event again (the nested invocation sees the list as it is then).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {

template <typename... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;
    using Handle = std::uint64_t;

    Event() = default;
    // A copy starts with no handlers: handlers belong to the object they were attached to, and a
    // copied component (a template's copy) must not be able to remove its original's handlers.
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    Handle Add(Handler handler) {
        const Handle handle = ++lastHandle_;
        slots_.push_back(std::make_shared<Slot>(Slot{handle, std::move(handler), true}));
        return handle;
    }

    // Removing an unknown or already removed handle does nothing.
    void Remove(Handle handle) {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if ((*it)->handle == handle) {
                (*it)->alive = false;
                slots_.erase(it);
                return;
            }
        }
    }

    void Clear() {
        for (auto& slot : slots_) slot->alive = false;
        slots_.clear();
    }

    void Invoke(Args... args) const {
        if (slots_.empty()) return;
        const auto snapshot = slots_;
        for (const auto& slot : snapshot) {
            if (slot->alive) slot->handler(args...);
        }
    }

    std::size_t Count() const { return slots_.size(); }
    bool Empty() const { return slots_.empty(); }

  private:
    struct Slot {
        Handle handle;
        Handler handler;
        bool alive;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    Handle lastHandle_ = 0;
};

}  // namespace Platform
