#pragma once
// A scene object: a name, a parent, ordered children, an active flag, a rectangle placed in its
// parent's rectangle, and components. Objects are owned by their parent (top-level ones by their
// Scene) and are never freed while a frame is running: Destroy queues them for the loop's Cleanup.
//
// Coordinates are layout units with y up. An object's local origin is its pivot (the centre by
// default); its rectangle spans [-pivot.x * w, (1 - pivot.x) * w] across and likewise up. Its
// localPosition is measured from its anchor, a point of the parent's rectangle (the parent's
// centre by default). World coordinates are units of the 1536 x 2048 reference screen with the
// origin at the screen's centre; a root canvas (a Canvas with no Canvas above it) covers the whole
// screen whatever its parents are, and its position, size, scale and pivot are driven by it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/Affine2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Vec2.h"
#include "platform/scene/Vec3.h"

namespace Platform {

class Behaviour;
class Scene;

namespace Detail {
template <typename T>
const void* TypeKeyOf() {
    static const char key = 0;
    return &key;
}
}  // namespace Detail

class GameObject {
    struct Key {
        explicit Key() = default;
    };

  public:
    using Cloner = std::unique_ptr<Component> (*)(const Component&);

    GameObject(Key, Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Unique within the process; stays valid as a key after the object is gone.
    std::uint64_t id() const { return id_; }
    Scene& scene() const { return *scene_; }
    // "Parent/Child/This", for logs.
    std::string Path() const;

    // Hierarchy. parent() is null for a top-level object.
    GameObject* parent() const;
    std::size_t childCount() const { return children_.size(); }
    GameObject& GetChild(std::size_t index) const { return *children_.at(index); }
    // Not to be held across a structural change (re-parenting, a copy added under this object).
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject& AddChild(std::string name);
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Moves this object under `parent` (null: top level) as its last child, or at `index`
    // (clamped). Local position, scale and size are kept. Throws std::logic_error for a cycle.
    void SetParent(GameObject* parent);
    void SetParent(GameObject* parent, std::size_t index);
    // True when `ancestor` is a strict ancestor.
    bool IsDescendantOf(const GameObject& ancestor) const;
    // "A/B/C" below this object, each step a direct child by name (the first match).
    GameObject* Find(std::string_view path) const;
    // The first descendant with this name, depth first in child order.
    GameObject* FindInDescendants(std::string_view name) const;

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // Placement; see the header comment for the conventions.
    Vec3 localPosition{};
    Vec3 localScale{1, 1, 1};
    float localRotation = 0;  // degrees about z, counter-clockwise
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchor{0.5f, 0.5f};
    // Left alone by its parent's layouts and by a scroll view's fitting: an overlay that moves
    // with laid-out siblings (a pointer over a list's tile) without taking a place among them.
    bool ignoreLayout = false;

    void SetLocalX(float x) { localPosition.x = x; }
    void SetLocalY(float y) { localPosition.y = y; }
    // The rectangle's size; for a root canvas the size it is driven to.
    Vec2 RectSize() const;
    // This object's map from its own units into its parent's pivot frame, as a child (a root
    // canvas's own map is Affine2D::Scale of its Canvas::ScaleFactor, see LocalToWorld).
    Affine2D LocalMatrix() const;
    Affine2D LocalToWorld() const;
    // World position of the pivot (z: the sum of local z along the chain).
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 world);
    // Where the anchor lies in the parent's pivot frame.
    Vec2 AnchorOffset() const;
    // Moves the object so that its rectangle's centre lands on `centre`, a point of the parent's
    // pivot frame (its own scale and rotation aside), the way layouts place cells.
    void SetCentreInParent(Vec2 centre);
    // World position of the rectangle's centre; what a tap on this object aims at.
    Vec2 WorldCentre() const;
    // True when every scale on the chain up to the root canvas (or the top) is non-zero on x and y.
    bool ScaleNonZeroInChain() const;
    bool IsRootCanvas() const;

    // Components. AddComponent constructs T in place; a second built-in of the same kind on one
    // object is refused (std::logic_error).
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned), Detail::TypeKeyOf<T>(), ClonerOf<T>());
        return ref;
    }

    // The first component that is a T (an exact match first, then a subclass).
    template <typename T>
    T* GetComponent() const {
        if constexpr (requires { T::StaticKind; }) {
            return dynamic_cast<T*>(builtIn_[static_cast<std::size_t>(T::StaticKind)]);
        } else {
            const void* key = Detail::TypeKeyOf<T>();
            for (const Slot& s : slots_) {
                if (s.type == key) return static_cast<T*>(s.component.get());
            }
            for (const Slot& s : slots_) {
                if (auto* p = dynamic_cast<T*>(s.component.get())) return p;
            }
            return nullptr;
        }
    }

    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const Slot& s : slots_) {
            if (auto* p = dynamic_cast<T*>(s.component.get())) found.push_back(p);
        }
        return found;
    }

    // This object first, then its descendants depth first; inactive objects are skipped unless
    // asked for.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* own = GetComponent<T>()) return own;
        for (const auto& child : children_) {
            if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        }
        return nullptr;
    }

    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }

    // This object first, then its ancestors.
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent()) {
            if (T* found = o->GetComponent<T>()) return found;
        }
        return nullptr;
    }

    std::size_t componentCount() const { return slots_.size(); }
    Component& GetComponentAt(std::size_t index) const { return *slots_.at(index).component; }
    Component* builtIn(ComponentKind kind) const {
        return builtIn_[static_cast<std::size_t>(kind)];
    }

  private:
    friend class Scene;

    struct Slot {
        std::unique_ptr<Component> component;
        const void* type;
        Cloner clone;
    };

    template <typename T>
    static Cloner ClonerOf() {
        if constexpr (std::is_copy_constructible_v<T>) {
            return [](const Component& c) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(c));
            };
        } else {
            return nullptr;
        }
    }

    template <typename T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const Slot& s : slots_) {
            if (auto* p = dynamic_cast<T*>(s.component.get())) found.push_back(p);
        }
        for (const auto& child : children_) child->CollectInChildren(found, includeInactive);
    }

    void Attach(std::unique_ptr<Component> component, const void* type, Cloner clone);
    std::unique_ptr<Component> Detach(Component& component);
    std::unique_ptr<GameObject> TakeChild(GameObject& child);
    void InsertChild(std::unique_ptr<GameObject> child, std::size_t index);

    Scene* scene_;
    std::string name_;
    std::uint64_t id_;
    GameObject* parent_ = nullptr;
    bool active_ = true;
    bool sceneRoot_ = false;
    bool destroyPending_ = false;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<Slot> slots_;
    Component* builtIn_[static_cast<std::size_t>(ComponentKind::Count)] = {};
};

// Deep copy of `original` (its components and descendants, nothing shared) as the last child of
// `parent`, or at the top level of the original's scene when parent is null. Fields that point
// inside the original are remapped by each component's RemapReferences; event handlers are not
// copied. The copy keeps the original's active flag. Throws std::logic_error, before anything is
// made, when a component cannot be copied.
GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
// Queued; applied at the loop's Cleanup step, so a handler may destroy its own object.
void Destroy(GameObject& object);
void Destroy(Component& component);

}  // namespace Platform
