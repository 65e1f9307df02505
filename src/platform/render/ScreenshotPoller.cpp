/*
 * Moves each shot from waiting through holding to taken as Poll is called. The loop's time when a
 * condition first holds is kept in the shot, and Take writes the picture once the hold has passed.
 */
#include "platform/render/ScreenshotPoller.h"

#include <system_error>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"

namespace Platform {

ScreenshotPoller::ScreenshotPoller(const Host& host, const Loop& loop, std::filesystem::path dir)
    : host_(host), loop_(loop), dir_(std::move(dir)) {}

void ScreenshotPoller::Add(std::string name, std::function<bool()> ready, double holdSeconds) {
    shots_.push_back(Shot{std::move(name), std::move(ready), holdSeconds});
}

void ScreenshotPoller::Poll() {
    for (Shot& shot : shots_) {
        if (shot.taken) continue;
        // A negative readyAt means the condition has not held yet; once it is set, the condition
        // is not asked again.
        if (shot.readyAt < 0) {
            if (!shot.ready()) continue;
            shot.readyAt = loop_.Time();
            // A held shot is never taken in the frame its condition first held.
            if (shot.holdSeconds > 0) continue;
        }
        if (loop_.Time() - shot.readyAt >= shot.holdSeconds) Take(shot);
    }
}

void ScreenshotPoller::Take(Shot& shot) {
    // Marked before saving, so a failed save is logged once and not tried again on later frames.
    shot.taken = true;
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const auto path = dir_ / (shot.name + ".png");
    if (!host_.SaveScreenshot(path)) Log::Error("game: could not save " + path.string());
}

}  // namespace Platform
