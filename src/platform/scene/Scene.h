#pragma once
// The tree of scene objects of one running game, and the per-frame work the tree needs: on its
// loop it runs behaviours at the Update step, lays out grids and stacks at the Render step (before
// anything draws) and applies queued destruction at the Cleanup step.
//
// Lifetime: a Scene must be destroyed before its Loop. Destroying the scene destroys every object
// (OnDestroy runs for each awoken behaviour).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/scene/GameObject.h"

namespace Platform {

class Behaviour;
class Canvas;
class InputDispatcher;
class Loop;

class Scene {
  public:
    explicit Scene(Loop& loop);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Loop& loop() const { return loop_; }
    InputDispatcher& Input() const { return *input_; }

    // A new empty object as the last child of `parent`, or at the top level.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    std::size_t rootCount() const;
    GameObject& GetRoot(std::size_t index) const;
    // "Top/Child/Grandchild" from the top level.
    GameObject* Find(std::string_view path) const;
    // The live object with this id, or null once it is gone.
    GameObject* FindById(std::uint64_t id) const;
    std::size_t objectCount() const { return byId_.size(); }

    // Queued until ApplyDestroyed (the Cleanup step). Destroying twice is harmless.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // For every queued object: OnDestroy of its awoken behaviours (the object's own first, then
    // its descendants'), the end of every delayed call, routine and tween owned by it, its
    // descendants or their components, then removal. Repeats until nothing more is queued.
    void ApplyDestroyed();

    // Start (for those not started) then Update of every enabled behaviour on an active object,
    // in the order the behaviours were added.
    void UpdateBehaviours();
    void SendApplicationFocus(bool focused);
    // Places the children of every active GridLayout and VerticalLayout, parents before children,
    // and drives the root canvases to the screen.
    void ApplyLayout();

    // The canvases that draw this frame, bottom first: root canvases that are enabled and active,
    // whose camera (Canvas::camera, else the nearest Camera at or above the canvas) is enabled
    // and active, ordered by camera layer, then depth, then hierarchy order; canvases without a
    // camera draw over all of them in hierarchy order.
    std::vector<Canvas*> CanvasesInDrawOrder() const;

    // While a build scope is open, Awake is held back, so the builder can fill in fields and
    // link objects first; when the outermost scope closes, every held Awake runs in creation order.
    class BuildScope {
      public:
        explicit BuildScope(Scene& scene);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

      private:
        Scene& scene_;
    };

  private:
    friend class GameObject;
    friend GameObject& Instantiate(const GameObject& original, GameObject* parent);

    void Register(GameObject& object);
    void Unregister(GameObject& object);
    void ComponentAttached(Component& component);
    void ComponentDetaching(Component& component);
    void ActivationChanged(GameObject& object);
    void AwakePending();
    void AwakeOne(Behaviour& behaviour);
    void DestroyNow(GameObject& object);
    void SendOnDestroy(Behaviour& behaviour);
    // True while the object is inside a subtree that DestroyNow is taking down.
    bool IsDying(const GameObject& object) const;
    void LayoutTree(GameObject& object);
    static void CheckCopyable(const GameObject& object);
    GameObject& CopyTree(const GameObject& original, GameObject& parent, CloneMap& map,
                         std::vector<Component*>& copies);

    Loop& loop_;
    std::unique_ptr<GameObject> root_;
    std::unique_ptr<InputDispatcher> input_;
    std::unordered_map<std::uint64_t, GameObject*> byId_;
    std::vector<Behaviour*> behaviours_;
    std::size_t unawoken_ = 0;
    // What the open build scope held back: the registry index of the first behaviour it added,
    // and whether it activated an object.
    std::size_t heldFrom_ = static_cast<std::size_t>(-1);
    bool heldActivation_ = false;
    int buildDepth_ = 0;
    bool tearingDown_ = false;
    bool applyingDestroyed_ = false;
    std::vector<GameObject*> dyingRoots_;
    std::vector<std::uint64_t> pendingObjects_;
    std::vector<std::pair<std::uint64_t, Component*>> pendingComponents_;
    std::vector<int> hooks_;
};

}  // namespace Platform
