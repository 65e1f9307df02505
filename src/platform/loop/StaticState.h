#pragma once
// Process-wide game state lives in static members. Each translation unit that owns such state
// registers its reset here, in one spelling everywhere:
//
//     namespace {
//     const Platform::StaticState::Reset reset{&UserData::Reset};
//     }
//
// so a test fixture can put every one of them back to its initial value before a case runs.
// The classes that exist once per scene keep their one live object in a static `instance` slot
// through Claim and Release.
#include <functional>

namespace Platform {

class StaticState {
  public:
    // When a registered reset runs besides ResetAll: only there (the initial values are spelled
    // in the definitions too), or also at once, for state whose initial values live in the reset
    // only, so that program start and the test fixture cannot disagree.
    enum class Start { AsDefined, ByReset };

    // Registers `reset` on construction; an object at namespace scope of the owning source.
    class Reset {
      public:
        explicit Reset(std::function<void()> reset, Start start = Start::AsDefined);
    };

    static void ResetAll();

    // An object takes its class's slot when it wakes...
    template <class T>
    static void Claim(T*& slot, T* self) {
        slot = self;
    }
    // ...and gives it back when it ends, only while it still holds it: a newer object that took
    // the slot since keeps it.
    template <class T>
    static void Release(T*& slot, const T* self) {
        if (slot == self) slot = nullptr;
    }
};

}  // namespace Platform
