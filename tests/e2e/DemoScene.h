#pragma once
// A small scene that exercises the host layer the way the game's screens will: a header with a
// title and a coin counter, a picture card, a pool of letter tiles that turn green when tapped,
// and a progress bar filled by a running tween.
#include <vector>

#include "platform/scene/Colour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace Demo {

inline constexpr Platform::Colour TileColour = Platform::Colour::Hex(0xF4E9D8);
inline constexpr Platform::Colour TappedColour = Platform::Colour::Hex(0x2E7D32);
inline constexpr Platform::Colour BarColour = Platform::Colour::Hex(0x4CAF50);

struct DemoScene {
    Platform::GameObject* canvas = nullptr;
    std::vector<Platform::GameObject*> letters;
    Platform::GameObject* progressFill = nullptr;
};

// Builds the scene and starts its tween (3 s, linear) on the current loop.
DemoScene BuildDemoScene(Platform::Scene& scene);

}  // namespace Demo
