/*
 * Counts running and waiting hashes under one mutex: Enter takes a slot, sleeps for one or returns
 * an empty pass, and a pass's destructor frees its slot.
 */
#include "identity/HashGate.h"

#include <algorithm>

HashGate::HashGate(int running, int waiting) : maxRunning_(running), maxWaiting_(waiting) {}

HashGate::Pass::~Pass() {
    if (gate_) gate_->Leave();
}

HashGate::Pass HashGate::Enter() {
    std::unique_lock lock(mutex_);
    if (running_ >= maxRunning_) {
        if (waiting_ >= maxWaiting_) return Pass(nullptr);
        ++waiting_;
        // The count is checked again on waking, because a newcomer may have taken the freed slot
        // first.
        turn_.wait(lock, [this] { return running_ < maxRunning_; });
        --waiting_;
    }
    ++running_;
    mostRunning_ = std::max(mostRunning_, running_);
    return Pass(this);
}

void HashGate::Leave() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    turn_.notify_one();
}

int HashGate::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int HashGate::MostRunning() const {
    std::lock_guard lock(mutex_);
    return mostRunning_;
}
