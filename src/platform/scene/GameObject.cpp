/*
 * Keeps the tree, the component slots and the placement arithmetic of scene objects. A parent's
 * list owns its children, so a move takes the owning pointer out of one list and inserts it into
 * another. Top-level objects hang under a scene root that parent() reports as null, while tree
 * edits use the raw parent_. World placement composes local matrices from the outermost canvas, or
 * the top, down to the object. The scene is told when components come and go and when a move or
 * flag change makes an object active in the hierarchy.
 */
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "platform/render/Letterbox.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/Scene.h"

namespace Platform {

namespace {
std::uint64_t lastObjectId = 0;
}

GameObject::GameObject(Key, Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), id_(++lastObjectId) {}

GameObject::~GameObject() = default;

std::string GameObject::Path() const {
    std::string path = name_;
    for (const GameObject* p = parent(); p; p = p->parent()) path = p->name_ + "/" + path;
    return path;
}

GameObject* GameObject::parent() const {
    return parent_ && !parent_->sceneRoot_ ? parent_ : nullptr;
}

GameObject& GameObject::AddChild(std::string name) {
    return scene_->CreateObject(std::move(name), this);
}

std::size_t GameObject::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return i;
    }
    return 0;
}

// The index counts the siblings left once this object is taken out: in A, B, C, moving A to 1
// gives B, A, C.
void GameObject::SetSiblingIndex(std::size_t index) {
    if (!parent_) return;
    GameObject* p = parent_;
    p->InsertChild(p->TakeChild(*this), index);
}

void GameObject::SetAsLastSibling() {
    // The largest index is clamped by InsertChild to the end of the list.
    SetSiblingIndex(static_cast<std::size_t>(-1));
}

void GameObject::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

void GameObject::SetParent(GameObject* parent) {
    SetParent(parent, static_cast<std::size_t>(-1));
}

void GameObject::SetParent(GameObject* parent, std::size_t index) {
    // Both checks run before anything moves, so a throw leaves the tree as it was. A cycle would
    // leave the object owned by its own descendant, cut off from the scene.
    if (parent && (parent == this || parent->IsDescendantOf(*this)))
        throw std::logic_error("cannot move " + Path() + " under itself");
    if (parent && parent->scene_ != scene_)
        throw std::logic_error("cannot move " + Path() + " into another scene");
    GameObject* target = parent ? parent : scene_->root_.get();
    // Read before the move, because afterwards the old ancestors' flags are out of reach. Only a
    // change from inactive to active is reported.
    const bool wasActive = activeInHierarchy();
    target->InsertChild(parent_->TakeChild(*this), index);
    if (!wasActive && activeInHierarchy()) scene_->ActivationChanged(*this);
}

bool GameObject::IsDescendantOf(const GameObject& ancestor) const {
    for (const GameObject* p = parent_; p; p = p->parent_) {
        if (p == &ancestor) return true;
    }
    return false;
}

// Inactive children are found too. An empty path gives null, and a trailing slash is harmless:
// "A/" finds A.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const GameObject* next = nullptr;
        for (const auto& child : at->children_) {
            if (child->name_ == step) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

GameObject* GameObject::FindInDescendants(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) return child.get();
        if (GameObject* found = child->FindInDescendants(name)) return found;
    }
    return nullptr;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o && !o->sceneRoot_; o = o->parent_) {
        if (!o->active_) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    // The flag alone is not enough: switching on an object under an inactive ancestor changes
    // nothing in the hierarchy, so the scene is not told.
    const bool was = activeInHierarchy();
    active_ = active;
    if (!was && activeInHierarchy()) scene_->ActivationChanged(*this);
}

bool GameObject::IsRootCanvas() const {
    if (!builtIn(ComponentKind::Canvas)) return false;
    for (const GameObject* p = parent(); p; p = p->parent()) {
        if (p->builtIn(ComponentKind::Canvas)) return false;
    }
    return true;
}

Vec2 GameObject::RectSize() const {
    if (IsRootCanvas()) {
        const float s = static_cast<Canvas*>(builtIn(ComponentKind::Canvas))->ScaleFactor();
        // Dividing by the scale gives layout units: at a factor of 2, a 1536 x 2048 screen is 768
        // x 1024.
        return {Letterbox::CanvasWidth / s, Letterbox::CanvasHeight / s};
    }
    return size;
}

Vec2 GameObject::AnchorOffset() const {
    const GameObject* p = parent();
    if (!p) return {0, 0};
    const Vec2 ps = p->RectSize();
    // With a parent 200 wide and pivot 0.5, an anchor at x = 1 lies (1 - 0.5) * 200 = 100 right of
    // the parent's pivot.
    return {(anchor.x - p->pivot.x) * ps.x, (anchor.y - p->pivot.y) * ps.y};
}

Affine2D GameObject::LocalMatrix() const {
    const Vec2 offset = AnchorOffset();
    const double x = offset.x + localPosition.x, y = offset.y + localPosition.y;
    // Without rotation the product below reduces to this, so the sine, cosine and multiplications
    // are skipped.
    if (localRotation == 0) return Affine2D{localScale.x, 0, 0, localScale.y, x, y};
    return Affine2D::Translate(x, y) * Affine2D::Rotate(localRotation) *
           Affine2D::Scale(localScale.x, localScale.y);
}

Affine2D GameObject::LocalToWorld() const {
    // The chain stops at the root canvas, which sits on the screen whatever is above it.
    std::vector<const GameObject*> chain;
    std::size_t top = static_cast<std::size_t>(-1);
    for (const GameObject* o = this; o; o = o->parent()) {
        chain.push_back(o);
        // The walk goes upwards, so the last canvas recorded is the outermost one, the root
        // canvas.
        if (o->builtIn(ComponentKind::Canvas)) top = chain.size() - 1;
    }
    Affine2D m;
    std::size_t start = chain.size() - 1;
    if (top != static_cast<std::size_t>(-1)) {
        const float s =
            static_cast<Canvas*>(chain[top]->builtIn(ComponentKind::Canvas))->ScaleFactor();
        m = Affine2D::Scale(s, s);
        if (top == 0) return m;
        start = top - 1;
    }
    // Runs from the outermost remaining object down to this one at index 0, so a point passes
    // through this object's own matrix first. Testing before the decrement keeps the unsigned
    // index from wrapping.
    for (std::size_t i = start + 1; i-- > 0;) m = m * chain[i]->LocalMatrix();
    return m;
}

Vec3 GameObject::WorldPosition() const {
    const Vec2 p = LocalToWorld().Apply({0, 0});
    float z = 0;
    for (const GameObject* o = this; o; o = o->parent()) z += o->localPosition.z;
    return {p.x, p.y, z};
}

// Leaves z alone. Nothing moves for a root canvas, or when a zero scale above leaves the parent's
// matrix without an inverse.
void GameObject::SetWorldPosition(Vec3 world) {
    if (IsRootCanvas()) return;
    const Affine2D parentWorld = parent() ? parent()->LocalToWorld() : Affine2D{};
    const auto inverse = parentWorld.Inverse();
    if (!inverse) return;
    const Vec2 local = inverse->Apply(world.xy());
    const Vec2 offset = AnchorOffset();
    localPosition.x = local.x - offset.x;
    localPosition.y = local.y - offset.y;
}

void GameObject::SetCentreInParent(Vec2 centre) {
    const Vec2 offset = AnchorOffset();
    const Vec2 rs = RectSize();
    // The pivot is placed so that the centre lands right: with pivot.x 0, width 100 and no offset,
    // a centre at 0 gives x = -50.
    localPosition.x = centre.x - offset.x - (0.5f - pivot.x) * rs.x;
    localPosition.y = centre.y - offset.y - (0.5f - pivot.y) * rs.y;
}

Vec2 GameObject::WorldCentre() const {
    const Vec2 rs = RectSize();
    return LocalToWorld().Apply({(0.5f - pivot.x) * rs.x, (0.5f - pivot.y) * rs.y});
}

bool GameObject::ScaleNonZeroInChain() const {
    for (const GameObject* o = this; o; o = o->parent()) {
        // The root canvas's own localScale is not tested, since LocalToWorld replaces it with the
        // scale factor.
        if (o->IsRootCanvas()) return true;
        if (o->localScale.x == 0 || o->localScale.y == 0) return false;
    }
    return true;
}

void GameObject::Attach(std::unique_ptr<Component> component, const void* type, Cloner clone) {
    const auto kind = static_cast<std::size_t>(component->kind());
    // Kind 0 is Other, which has no direct pointer and may occur many times on one object.
    if (kind != 0 && builtIn_[kind]) {
        const Component& existing = *builtIn_[kind];
        throw std::logic_error(Path() + " already has a " + typeid(existing).name());
    }
    Component* raw = component.get();
    raw->gameObject_ = this;
    slots_.push_back(Slot{std::move(component), type, clone});
    if (kind != 0) builtIn_[kind] = raw;
    // The scene hears last, when the component already has its owner, slot and built-in pointer.
    scene_->ComponentAttached(*raw);
}

std::unique_ptr<Component> GameObject::Detach(Component& component) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        if (it->component.get() != &component) continue;
        // The scene is told while the component is still in its slot. Ownership then passes to the
        // caller, who decides when it dies; null means it was not on this object.
        scene_->ComponentDetaching(component);
        const auto kind = static_cast<std::size_t>(component.kind());
        if (kind != 0 && builtIn_[kind] == &component) builtIn_[kind] = nullptr;
        std::unique_ptr<Component> owned = std::move(it->component);
        slots_.erase(it);
        return owned;
    }
    return nullptr;
}

std::unique_ptr<GameObject> GameObject::TakeChild(GameObject& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() != &child) continue;
        std::unique_ptr<GameObject> owned = std::move(*it);
        children_.erase(it);
        owned->parent_ = nullptr;
        return owned;
    }
    throw std::logic_error(child.Path() + " is not a child of " + Path());
}

void GameObject::InsertChild(std::unique_ptr<GameObject> child, std::size_t index) {
    child->parent_ = this;
    // Clamped against the list without the child, so any index past the end appends.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

}  // namespace Platform
