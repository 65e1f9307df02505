#pragma once
// Bounds the password hashes in flight. Each argon2id hash holds 64 MiB while it runs, so a
// crowd of sign-ups would otherwise take the server's memory with it (200 at once reached 2 GB)
// and every worker thread meanwhile. At most `running` hashes run at once; at most `waiting`
// more wait their turn, on the worker that took them; the rest are told at once to come back
// later, so the other workers stay free for the game's own requests.
#include <condition_variable>
#include <mutex>

class HashGate {
  public:
    HashGate(int running, int waiting);

    // Held while one hash runs.
    class Pass {
      public:
        explicit Pass(HashGate* gate) : gate_(gate) {}
        ~Pass();
        Pass(Pass&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        explicit operator bool() const { return gate_ != nullptr; }

      private:
        HashGate* gate_;
    };

    // A pass once a hash may run, or an empty one when too many already wait.
    Pass Enter();

    int Running() const;
    int MostRunning() const;

  private:
    void Leave();

    const int maxRunning_;
    const int maxWaiting_;
    mutable std::mutex mutex_;
    std::condition_variable turn_;
    int running_ = 0;
    int waiting_ = 0;
    int mostRunning_ = 0;
};
