#pragma once
// During Instantiate: which object or component of the template became which one of the copy.
#include <type_traits>
#include <unordered_map>

#include "platform/scene/Component.h"

namespace Platform {

class GameObject;

class CloneMap {
  public:
    void Add(const GameObject* original, GameObject* copy) { objects_[original] = copy; }
    void Add(const Component* original, Component* copy) { components_[original] = copy; }

    // The copy of `original` when it lies inside the copied tree, otherwise `original` itself.
    GameObject* operator()(GameObject* original) const {
        auto it = objects_.find(original);
        return it == objects_.end() ? original : it->second;
    }
    template <typename T>
    requires std::is_base_of_v<Component, T> T* operator()(T* original) const {
        auto it = components_.find(static_cast<const Component*>(original));
        return it == components_.end() ? original : static_cast<T*>(it->second);
    }

  private:
    std::unordered_map<const GameObject*, GameObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

}  // namespace Platform
