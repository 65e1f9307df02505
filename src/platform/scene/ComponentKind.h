#pragma once
// The built-in components an object keeps a direct pointer to, so that drawing and hit testing
// reach them without searching. Everything else (the game's behaviours) is Other.

namespace Platform {

enum class ComponentKind {
    Other,
    Image,
    Text,
    Button,
    Toggle,
    CanvasGroup,
    Canvas,
    Camera,
    Raycaster,
    ResolutionScaler,
    GridLayout,
    VerticalLayout,
    ScrollView,
    Count
};

}  // namespace Platform
