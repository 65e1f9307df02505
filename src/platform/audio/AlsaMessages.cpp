#include "platform/audio/AlsaMessages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/loop/Log.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace Platform {

namespace {

std::mutex mutex;
bool holding = false;
// The thread that opens the device: what ALSA says there is the open's own story. SDL's search
// for devices on a thread of its own says much the same at the same time, and is let go.
std::thread::id opener;
std::string held;

// ALSA's own form of a message, without its "ALSA lib " prefix.
std::string Describe(const char* file, int line, const char* function, int err, const char* text) {
    std::string message = std::string(file ? file : "?") + ":" + std::to_string(line) + ":(" +
                          (function ? function : "?") + ") " + text;
    if (err != 0) message += ": " + std::string(std::strerror(err < 0 ? -err : err));
    return message;
}

// ALSA may call this from SDL's audio thread, hence the lock.
void Route(const char* file, int line, const char* function, int err, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    const std::string message = Describe(file, line, function, err, text);
    std::unique_lock lock(mutex);
    if (holding) {
        if (std::this_thread::get_id() == opener) held = message;
        return;
    }
    lock.unlock();
    Log::Error("ALSA: " + message);
}

bool Install() {
#if defined(__linux__)
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // The very library SDL loads for its ALSA driver (the same soname gives the same copy); kept
    // loaded for good, so that the handler it holds never outlives this file's code.
    static void* const library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return false;
    static const auto set =
        reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    return set && set(&Route) == 0;
#else
    return false;
#endif
}

}  // namespace

bool AlsaMessages::BeginOpening() {
    {
        std::lock_guard lock(mutex);
        holding = true;
        opener = std::this_thread::get_id();
        held.clear();
    }
    if (Install()) return true;
    std::lock_guard lock(mutex);
    holding = false;
    return false;
}

std::string AlsaMessages::EndOpening() {
    std::lock_guard lock(mutex);
    holding = false;
    return std::exchange(held, {});
}

}  // namespace Platform
