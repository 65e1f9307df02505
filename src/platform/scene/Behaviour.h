#pragma once
// Base of the game's own components. The scene calls, on the frame loop:
//   Awake()   once, when the component exists on an object that is active in the hierarchy and
//             the scene is not being built (after a Scene::BuildScope ends; for copies, after the
//             whole copy exists and its references are remapped);
//   Start()   once, in the Update step before its first Update;
//   Update()  every frame (step 6) while enabled and active in the hierarchy;
//   OnApplicationFocus(bool) when the window gains or loses focus;
//   OnDestroy() when its object is destroyed (only if Awake ran), once. It may build: what it adds
//             under its dying object never wakes and goes with it; what it adds elsewhere stays.
// An exception escaping one of these is logged and does not stop the others.
#include <cstddef>
#include <limits>

#include "platform/scene/Component.h"

namespace Platform {

class Behaviour : public Component {
  public:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other) {}

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnDestroy() {}

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

  private:
    friend class Scene;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;  // OnDestroy has run
    std::size_t registryIndex_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace Platform
