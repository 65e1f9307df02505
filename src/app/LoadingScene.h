#pragma once
// The busy indicator: a small card with a spinner over a light veil, drawn above every view and
// blocking taps while it shows. It is not a view of the storyboard (the storyboard would hide it
// at start); LoadingManager shows and hides its object.
namespace Platform {
class Scene;
}

class LoadingManager;

namespace App {

class LoadingScene {
  public:
    // Its camera layer puts it over every view and over the connection notice, whatever depth
    // the views reach (the dialog climbs one depth per opening).
    static constexpr int Layer = 2;
    static constexpr float Depth = 100;

    // Starts hidden.
    static LoadingManager& Build(Platform::Scene& scene);
};

}  // namespace App
