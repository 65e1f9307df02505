#pragma once
// The colours every screen is drawn with, matched to the pastel art in assets/art, so the views
// built in different files look like one game.
#include "platform/scene/Colour.h"

namespace App::UiPalette {

inline constexpr Platform::Colour Sky = Platform::Colour::Hex(0xE6E6FF);  // backdrop without art
inline constexpr Platform::Colour Ink = Platform::Colour::Hex(0x3B2E6E);  // titles, body text
inline constexpr Platform::Colour InkSoft = Platform::Colour::Hex(0x6B5FA0);   // secondary text
inline constexpr Platform::Colour Lavender = Platform::Colour::Hex(0x8C7BD6);  // accents, spinner
inline constexpr Platform::Colour Card = Platform::Colour::Hex(0xFFFDF9);      // panels, tiles
inline constexpr Platform::Colour Shadow = Platform::Colour::Hex(0x2A1F55, 0.16f);
inline constexpr Platform::Colour Gold = Platform::Colour::Hex(0xFFC93C);     // coins
inline constexpr Platform::Colour GoldInk = Platform::Colour::Hex(0x7A4A00);  // text on gold
inline constexpr Platform::Colour Leaf = Platform::Colour::Hex(0x34C46F);     // confirm, right
inline constexpr Platform::Colour Coral = Platform::Colour::Hex(0xFF6B6B);    // cancel, wrong
inline constexpr Platform::Colour OnColour = Platform::Colour::White();       // text on buttons
// Button faces that carry white text at 4.5:1 or better (the lighter accents above do not).
inline constexpr Platform::Colour LavenderDeep = Platform::Colour::Hex(0x6A56C4);  // 5.6:1
inline constexpr Platform::Colour SkyDeep = Platform::Colour::Hex(0x1F6FB2);       // 5.3:1
inline constexpr Platform::Colour CoralDeep = Platform::Colour::Hex(0xC8323C);     // 5.3:1
inline constexpr Platform::Colour LeafDeep = Platform::Colour::Hex(0x1E7F46);      // 5.0:1
// Text in the accents' hues on the cream panels (the logo's letters), each 4.5:1 or better there.
inline constexpr Platform::Colour AmberDeep = Platform::Colour::Hex(0xA65F00);  // 4.8:1
// A button that cannot be pressed now: grey, yet its white caption still reads (5.1:1).
inline constexpr Platform::Colour DeadFace = Platform::Colour::Hex(0x6F6A86);

}  // namespace App::UiPalette
