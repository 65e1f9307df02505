#pragma once
// The loop's last line of defence: a callback that throws (a reply that broke the reading rules
// and was not caught by its handler) is logged and ends there, instead of ending the game.
#include <exception>
#include <string>
#include <utility>

#include "platform/loop/Log.h"

namespace Platform {

template <typename F>
void RunGuarded(const char* what, F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " ended by an exception: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " ended by an unknown exception");
    }
}

}  // namespace Platform
