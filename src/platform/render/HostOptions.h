#pragma once
// How the game is hosted: in a window, headless (drawn off screen, frames can be saved as PNG), or
// with no drawing at all.
#include <string>

namespace Platform {

enum class VideoMode { Window, Headless, None };

struct HostOptions {
    VideoMode video = VideoMode::Window;
    // Pixels; 0 picks a default (headless: 768 x 1024, half the reference screen, so one pixel
    // covers two layout units each way).
    int width = 0;
    int height = 0;
    std::string title = "Marlowen";
    // Open the audio device; without it (or without a device) sounds are recorded, not played.
    bool audio = true;
    // Headless only: pixels per window unit, as a HiDPI display has them (the window's size stays
    // in units; its drawing and screenshots are this many times larger).
    int pixelDensity = 1;
};

}  // namespace Platform
