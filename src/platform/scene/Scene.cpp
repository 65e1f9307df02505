/*
 * Owns the object tree through one hidden root and keeps a flat registry of behaviours beside it,
 * which sets the start and update order. Attaching a behaviour appends it to the registry;
 * detaching only blanks its slot, and the next UpdateBehaviours closes the gaps. Destruction is
 * queued for ApplyDestroyed, so callbacks can ask for it while the tree is being walked.
 * Instantiate copies a tree under a BuildScope, which delays Awake until references inside the
 * copy are remapped. Behaviour callbacks run through Guarded, which logs a std::exception and
 * carries on.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Letterbox.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/VerticalLayout.h"

namespace Platform {

namespace {

// A fault in one behaviour must not take the frame (or the other behaviours) down with it.
template <typename F>
void Guarded(const Behaviour& b, const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " of " + b.gameObject().Path() + ": " + e.what());
    }
}

// Size is divided by the scale and localScale multiplies it back, so the canvas covers the
// letterbox area at any factor: at 0.5 it is laid out twice as large and shown at half size.
// Position, rotation and pivot set elsewhere are overwritten.
void DriveRootCanvas(GameObject& object, const Canvas& canvas) {
    const float s = canvas.ScaleFactor();
    object.size = {Letterbox::CanvasWidth / s, Letterbox::CanvasHeight / s};
    object.pivot = {0.5f, 0.5f};
    object.localScale = {s, s, 1};
    object.localPosition = {};
    object.localRotation = 0;
}

// Lists an object before its descendants, which gives DestroyNow its OnDestroy order.
void CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (const auto& child : object.children()) CollectSubtree(*child, out);
}

}  // namespace

Scene::Scene(Loop& loop) : loop_(loop) {
    // Built directly rather than through CreateObject, so the root is not entered in byId_ and
    // objectCount leaves it out.
    root_ = std::make_unique<GameObject>(GameObject::Key{}, *this, std::string{});
    root_->sceneRoot_ = true;
    input_ = std::make_unique<InputDispatcher>(*this);
    hooks_.push_back(loop_.AddHook(LoopPhase::Update, [this] { UpdateBehaviours(); }));
    hooks_.push_back(loop_.AddHook(LoopPhase::Render, [this] { ApplyLayout(); }));
    hooks_.push_back(loop_.AddHook(LoopPhase::Cleanup, [this] { ApplyDestroyed(); }));
}

Scene::~Scene() {
    // The hooks capture this, so they go first. With tearingDown_ set, an OnDestroy that calls
    // ApplyDestroyed or activates an object has no effect on the teardown below.
    for (int hook : hooks_) loop_.RemoveHook(hook);
    tearingDown_ = true;
    while (!root_->children_.empty()) DestroyNow(*root_->children_.back());
    // Reset by hand while the registries still exist; left to member destruction, the root would
    // go after them.
    root_.reset();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    if (parent && parent->scene_ != this) throw std::logic_error("parent belongs to another scene");
    GameObject* target = parent ? parent : root_.get();
    auto object = std::make_unique<GameObject>(GameObject::Key{}, *this, std::move(name));
    GameObject& ref = *object;
    target->InsertChild(std::move(object), static_cast<std::size_t>(-1));
    // Done after insertion, so an object found by id already has its parent.
    Register(ref);
    return ref;
}

std::size_t Scene::rootCount() const {
    return root_->childCount();
}

GameObject& Scene::GetRoot(std::size_t index) const {
    return root_->GetChild(index);
}

GameObject* Scene::Find(std::string_view path) const {
    return root_->Find(path);
}

GameObject* Scene::FindById(std::uint64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

void Scene::Register(GameObject& object) {
    byId_[object.id()] = &object;
}

void Scene::Unregister(GameObject& object) {
    byId_.erase(object.id());
}

// Queues the id rather than the pointer: if an ancestor is destroyed first, the later lookup finds
// nothing and the entry is skipped.
void Scene::Destroy(GameObject& object) {
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    pendingObjects_.push_back(object.id());
}

// The same component may be queued twice. ApplyDestroyed uses the pointer only after finding it
// among its owner's components, so the second entry is dropped.
void Scene::Destroy(Component& component) {
    pendingComponents_.emplace_back(component.gameObject().id(), &component);
}

void Scene::ApplyDestroyed() {
    // An OnDestroy that applies the queue itself must not free objects the outer pass (or the
    // scene's teardown) still walks; what it queued is picked up by the outer loop.
    if (applyingDestroyed_ || tearingDown_) return;
    applyingDestroyed_ = true;
    // Clears the flag on every way out, an exception included; a flag left set would turn later
    // calls into no-ops.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{applyingDestroyed_};
    while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
        // Taken into a local, since OnDestroy may queue more and grow the member list during this
        // walk. The outer loop picks up the additions.
        auto components = std::move(pendingComponents_);
        pendingComponents_.clear();
        for (auto [id, component] : components) {
            GameObject* owner = FindById(id);
            if (!owner) continue;  // went with its object
            bool attached = false;
            for (std::size_t i = 0; i < owner->componentCount(); ++i) {
                attached = attached || &owner->GetComponentAt(i) == component;
            }
            if (!attached) continue;
            // OnDestroy comes before ForgetOwner, so delayed calls or tweens it starts on this
            // component are ended too.
            if (auto* b = dynamic_cast<Behaviour*>(component)) SendOnDestroy(*b);
            loop_.ForgetOwner(component);
            owner->Detach(*component);
        }
        auto objects = std::move(pendingObjects_);
        pendingObjects_.clear();
        for (std::uint64_t id : objects) {
            if (GameObject* object = FindById(id)) DestroyNow(*object);
        }
    }
}

// Marked before the call, so an OnDestroy that throws or leads back here is not run twice. A
// behaviour that never woke gets no call.
void Scene::SendOnDestroy(Behaviour& b) {
    if (!b.awoken_ || b.destroyed_) return;
    b.destroyed_ = true;
    Guarded(b, "OnDestroy", [&b] { b.OnDestroy(); });
}

// Asked before waking a behaviour, so nothing added to or activated in a subtree on its way out
// gets an Awake.
bool Scene::IsDying(const GameObject& object) const {
    for (const GameObject* root : dyingRoots_) {
        if (&object == root || object.IsDescendantOf(*root)) return true;
    }
    return false;
}

// Works in two stages: first the OnDestroy calls, while the whole subtree is still intact and
// registered, then the unregistering and freeing, during which no behaviour callback is made from
// here. The object must have a parent; top-level objects have the hidden root.
void Scene::DestroyNow(GameObject& object) {
    dyingRoots_.push_back(&object);
    // OnDestroy may add children or components to the dying objects (which never wake, so owe no
    // OnDestroy) or move objects in or out, so the subtree is walked afresh until every awoken
    // behaviour in it has had its call, and by index, since a component list may grow meanwhile.
    for (bool called = true; called;) {
        called = false;
        std::vector<GameObject*> doomed;
        CollectSubtree(object, doomed);
        for (GameObject* o : doomed) {
            for (std::size_t i = 0; i < o->slots_.size(); ++i) {
                auto* b = dynamic_cast<Behaviour*>(o->slots_[i].component.get());
                if (b && b->awoken_ && !b->destroyed_) {
                    SendOnDestroy(*b);
                    called = true;
                }
            }
        }
    }
    // Collected afresh, as the list from the loop above is gone; its last pass made no calls, so
    // this is the settled subtree.
    std::vector<GameObject*> doomed;
    CollectSubtree(object, doomed);
    for (GameObject* o : doomed) {
        loop_.ForgetOwner(o);
        for (const auto& slot : o->slots_) {
            loop_.ForgetOwner(slot.component.get());
            // Blanks the registry slot before the component is freed, so a walk in progress finds
            // null instead of a dangling pointer.
            ComponentDetaching(*slot.component);
        }
        Unregister(*o);
    }
    dyingRoots_.pop_back();
    // Read only now, because an OnDestroy may have moved the object to another parent.
    GameObject* parent = object.parent_;
    // Takes ownership from the parent; the object and its descendants are freed when this goes out
    // of scope.
    std::unique_ptr<GameObject> owned = parent->TakeChild(object);
}

void Scene::ComponentAttached(Component& component) {
    GameObject& object = component.gameObject();
    if (auto* canvas = dynamic_cast<Canvas*>(&component); canvas && object.IsRootCanvas()) {
        // Sized at once, so code that runs before the next ApplyLayout already sees the screen
        // rectangle.
        DriveRootCanvas(object, *canvas);
    }
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b) return;
    b->registryIndex_ = behaviours_.size();
    behaviours_.push_back(b);
    ++unawoken_;
    // Keeps the lowest index of the build: behaviours added at 12, 13 and 14 leave 12.
    if (buildDepth_ > 0) heldFrom_ = std::min(heldFrom_, b->registryIndex_);
    // Otherwise it stays asleep until AwakePending or ActivationChanged reaches it.
    if (buildDepth_ == 0 && object.activeInHierarchy() && !IsDying(object)) AwakeOne(*b);
}

void Scene::ComponentDetaching(Component& component) {
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b || b->registryIndex_ >= behaviours_.size()) return;
    if (!b->awoken_) --unawoken_;
    // Blanked, not erased: erasing would shift later entries under a walk by index and make their
    // registryIndex_ wrong. The index set next is out of range and so marks the behaviour as
    // unregistered.
    behaviours_[b->registryIndex_] = nullptr;
    b->registryIndex_ = static_cast<std::size_t>(-1);
}

void Scene::AwakeOne(Behaviour& behaviour) {
    // Set before the call, so an Awake that activates objects cannot wake this behaviour again,
    // and one that throws still counts as awoken.
    behaviour.awoken_ = true;
    --unawoken_;
    Guarded(behaviour, "Awake", [&behaviour] { behaviour.Awake(); });
}

// During a build only the fact is noted, and AwakePending then searches the whole registry. With
// nothing asleep the walk is skipped, which keeps activation cheap.
void Scene::ActivationChanged(GameObject& object) {
    if (buildDepth_ > 0) heldActivation_ = true;
    if (buildDepth_ > 0 || unawoken_ == 0 || tearingDown_) return;
    if (!object.activeInHierarchy() || IsDying(object)) return;
    std::vector<GameObject*> reached{&object};
    // The list grows as children are appended, so it is walked by index, level by level. The
    // component count is also read each time, since an Awake may add components.
    for (std::size_t i = 0; i < reached.size(); ++i) {
        GameObject* o = reached[i];
        for (std::size_t c = 0; c < o->componentCount(); ++c) {
            auto* b = dynamic_cast<Behaviour*>(&o->GetComponentAt(c));
            if (b && !b->awoken_ && b->registryIndex_ < behaviours_.size()) AwakeOne(*b);
        }
        for (const auto& child : o->children()) {
            // Children switched off are left out with their subtrees; they wake on their own
            // activation.
            if (child->activeSelf()) reached.push_back(child.get());
        }
    }
}

void Scene::AwakePending() {
    // Only what the build held back: the behaviours it added (the registry's tail from the first
    // of them) and, when it activated objects, whatever those reached. Behaviours asleep on
    // inactive objects elsewhere wait for their activation; walking them all after every copy
    // made building a long list quadratic.
    const std::size_t from = heldActivation_ ? 0 : heldFrom_;
    // Reset before any Awake runs, so a build scope opened inside one starts with clean marks. If
    // the build added and activated nothing, from is the largest size_t and the loop below does
    // not run.
    heldFrom_ = static_cast<std::size_t>(-1);
    heldActivation_ = false;
    if (unawoken_ == 0) return;
    for (std::size_t i = from; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (b && !b->awoken_ && b->gameObject().activeInHierarchy() && !IsDying(b->gameObject()))
            AwakeOne(*b);
    }
}

Scene::BuildScope::BuildScope(Scene& scene) : scene_(scene) {
    ++scene_.buildDepth_;
}

Scene::BuildScope::~BuildScope() {
    // The depth drops to 0 before the held Awakes run, so objects those create wake immediately
    // unless they open a scope of their own.
    if (--scene_.buildDepth_ == 0) scene_.AwakePending();
}

void Scene::UpdateBehaviours() {
    // Slots of removed behaviours are squeezed out here, never while the list is being walked.
    if (std::find(behaviours_.begin(), behaviours_.end(), nullptr) != behaviours_.end()) {
        std::erase(behaviours_, nullptr);
        // ComponentDetaching blanks slots by this index, so it must match the new position: with
        // slot 1 of four removed, 2 and 3 become 1 and 2.
        for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->registryIndex_ = i;
        // Indices moved down: a held-back build looks from the start.
        if (heldFrom_ != static_cast<std::size_t>(-1)) heldFrom_ = 0;
    }
    // Fixed for both passes: a behaviour added by a Start or Update below waits for the next call.
    // Entries can turn null meanwhile, hence the checks.
    const std::size_t count = behaviours_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && b->awoken_ && !b->started_ && b->enabled && b->gameObject().activeInHierarchy()) {
            // Set first, so a Start that throws is not repeated next frame.
            b->started_ = true;
            Guarded(*b, "Start", [b] { b->Start(); });
        }
    }
    // A separate pass, so the Starts due this frame have run before the first Update. Conditions
    // are tested again because a callback may have disabled or deactivated others.
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && b->started_ && b->enabled && b->gameObject().activeInHierarchy()) {
            Guarded(*b, "Update", [b] { b->Update(); });
        }
    }
}

void Scene::SendApplicationFocus(bool focused) {
    const std::size_t count = behaviours_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours_[i];
        // Needs awoken_ but not started_, so this call can arrive before Start.
        if (b && b->awoken_ && b->enabled && b->gameObject().activeInHierarchy()) {
            Guarded(*b, "OnApplicationFocus", [b, focused] { b->OnApplicationFocus(focused); });
        }
    }
}

void Scene::ApplyLayout() {
    LayoutTree(*root_);
}

// Parents go first because a grid measures its own rectangle, which its parent's layout may just
// have resized. A disabled layout component is skipped but its subtree is still visited; an
// inactive object is skipped with everything below it.
void Scene::LayoutTree(GameObject& object) {
    for (const auto& child : object.children()) {
        if (!child->activeSelf()) continue;
        GameObject& o = *child;
        if (auto* canvas = static_cast<Canvas*>(o.builtIn(ComponentKind::Canvas));
            canvas && o.IsRootCanvas()) {
            DriveRootCanvas(o, *canvas);
        }
        if (auto* grid = static_cast<GridLayout*>(o.builtIn(ComponentKind::GridLayout));
            grid && grid->enabled) {
            grid->Apply();
        }
        if (auto* stack = static_cast<VerticalLayout*>(o.builtIn(ComponentKind::VerticalLayout));
            stack && stack->enabled) {
            stack->Apply();
        }
        LayoutTree(o);
    }
}

std::vector<Canvas*> Scene::CanvasesInDrawOrder() const {
    struct Entry {
        Canvas* canvas;
        bool overlay;
        int layer;
        float depth;
    };
    std::vector<Entry> entries;
    // Depth first in hierarchy order, carrying the nearest camera down.
    struct Frame {
        const GameObject* object;
        Camera* camera;
    };
    std::vector<Frame> stack;
    // Pushed in reverse, so the stack pops them in hierarchy order; the stable sort below relies
    // on that for ties.
    for (std::size_t i = root_->childCount(); i-- > 0;)
        stack.push_back({&root_->GetChild(i), nullptr});
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        if (!f.object->activeSelf()) continue;
        Camera* camera = static_cast<Camera*>(f.object->builtIn(ComponentKind::Camera));
        if (!camera) camera = f.camera;
        if (auto* canvas = static_cast<Canvas*>(f.object->builtIn(ComponentKind::Canvas))) {
            // Ends the branch, so canvases below a disabled one are not listed either.
            if (!canvas->enabled) continue;
            Camera* drawnBy = canvas->camera ? canvas->camera : camera;
            // Having no camera makes an overlay, whereas a camera that is disabled or inactive
            // leaves the canvas out altogether.
            if (!drawnBy) {
                entries.push_back({canvas, true, 0, 0});
            } else if (drawnBy->enabled && drawnBy->gameObject().activeInHierarchy()) {
                entries.push_back({canvas, false, drawnBy->layer, drawnBy->depth});
            }
            continue;  // canvases below a root canvas draw as part of it
        }
        for (std::size_t i = f.object->childCount(); i-- > 0;) {
            stack.push_back({&f.object->GetChild(i), camera});
        }
    }
    // Layer outranks depth: layer 0 at depth 5 comes before layer 1 at depth 0. Overlays go last
    // and compare equal to one another, so they keep hierarchy order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.overlay != b.overlay) return !a.overlay;
        if (a.overlay) return false;
        if (a.layer != b.layer) return a.layer < b.layer;
        return a.depth < b.depth;
    });
    std::vector<Canvas*> canvases;
    canvases.reserve(entries.size());
    for (const Entry& e : entries) canvases.push_back(e.canvas);
    return canvases;
}

// Checks the whole subtree before Instantiate creates anything, so a component without a clone
// function cannot leave half a copy behind.
void Scene::CheckCopyable(const GameObject& object) {
    for (const auto& slot : object.slots_) {
        if (!slot.clone) {
            const Component& component = *slot.component;
            throw std::logic_error(std::string("cannot copy ") + object.Path() + ": its " +
                                   typeid(component).name() + " is not copyable");
        }
    }
    for (const auto& child : object.children_) CheckCopyable(*child);
}

// Copies an object, then its components, then its children, recording each original and its copy
// in the map. Expects an open BuildScope; without one, components could wake before their
// references are remapped.
GameObject& Scene::CopyTree(const GameObject& original, GameObject& parent, CloneMap& map,
                            std::vector<Component*>& copies) {
    GameObject& copy = CreateObject(original.name_, &parent);
    copy.active_ = original.active_;
    copy.localPosition = original.localPosition;
    copy.localScale = original.localScale;
    copy.localRotation = original.localRotation;
    copy.size = original.size;
    copy.pivot = original.pivot;
    copy.anchor = original.anchor;
    copy.ignoreLayout = original.ignoreLayout;
    map.Add(&original, &copy);
    for (const auto& slot : original.slots_) {
        std::unique_ptr<Component> component = slot.clone(*slot.component);
        Component* raw = component.get();
        copy.Attach(std::move(component), slot.type, slot.clone);
        map.Add(slot.component.get(), raw);
        copies.push_back(raw);
    }
    for (const auto& child : original.children_) CopyTree(*child, copy, map, copies);
    return copy;
}

GameObject& Instantiate(const GameObject& original, GameObject* parent) {
    Scene& scene = original.scene();
    Scene::CheckCopyable(original);
    GameObject& target = parent ? *parent : *scene.root_;
    if (&target.scene() != &scene) throw std::logic_error("cannot copy into another scene");
    // Awake of the copy waits until the whole copy exists and points at itself.
    Scene::BuildScope scope(scene);
    CloneMap map;
    std::vector<Component*> copies;
    GameObject& copy = scene.CopyTree(original, target, map, copies);
    // Runs after the full copy because a component may refer to an object copied later than
    // itself.
    for (Component* c : copies) c->RemapReferences(map);
    return copy;
}

// Only queues, so the object stays usable until ApplyDestroyed runs.
void Destroy(GameObject& object) {
    object.scene().Destroy(object);
}

void Destroy(Component& component) {
    component.gameObject().scene().Destroy(component);
}

}  // namespace Platform
