#pragma once
// Process-wide game state lives in static members. Each class that owns such state registers a
// reset here (from a static initialiser in its .cpp) so a test fixture can put every one of them
// back to its initial value before a case runs.
#include <functional>

namespace Platform {

class StaticState {
  public:
    // Returns true so it can initialise a namespace-scope bool: `static bool r = Register(...)`.
    static bool Register(std::function<void()> reset);
    static void ResetAll();
};

}  // namespace Platform
