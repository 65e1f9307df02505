#pragma once
// Something attached to a scene object. A component belongs to exactly one object for its whole
// life; its address is its owner for delayed calls, routines and tweens, which end when it is
// destroyed. Copying (what Instantiate does) leaves the copy unattached until it is added.
#include "platform/scene/ComponentKind.h"

namespace Platform {

class CloneMap;
class GameObject;

class Component {
  public:
    Component() = default;
    Component(const Component& other) : enabled(other.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Only valid once attached, which AddComponent does before returning.
    GameObject& gameObject() const { return *gameObject_; }

    virtual ComponentKind kind() const { return ComponentKind::Other; }

    // After Instantiate has copied a tree, each copied component sees the map from originals to
    // copies, so that fields pointing into the template can be turned into the copy's own
    // (`label = map(label);`). Pointers outside the template stay as they are.
    virtual void RemapReferences(const CloneMap& map) { (void)map; }

    bool enabled = true;

  private:
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
};

}  // namespace Platform
