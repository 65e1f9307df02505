#include "platform/input/KeyboardFocus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/render/Letterbox.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/ResolutionScaler.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Toggle.h"

namespace Platform {

namespace {

// Above every view, the busy veil included: the ring shows where Enter lands even then (it lands
// nowhere while the veil blocks taps, and the ring is hidden for that).
constexpr int RingLayer = 1000;

struct Bounds {
    float left, bottom, right, top;
};

Bounds WorldBounds(const GameObject& o) {
    const Affine2D toWorld = o.LocalToWorld();
    const Vec2 size = o.RectSize();
    const float x0 = -o.pivot.x * size.x, y0 = -o.pivot.y * size.y;
    Bounds b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (const Vec2 corner : {Vec2{x0, y0}, Vec2{x0 + size.x, y0}, Vec2{x0, y0 + size.y},
                              Vec2{x0 + size.x, y0 + size.y}}) {
        const Vec2 p = toWorld.Apply(corner);
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.bottom = std::min(b.bottom, p.y);
        b.top = std::max(b.top, p.y);
    }
    return b;
}

ScrollView* ScrollViewAround(const GameObject& o) {
    for (const GameObject* p = o.parent(); p; p = p->parent()) {
        auto* scroll = static_cast<ScrollView*>(p->builtIn(ComponentKind::ScrollView));
        if (scroll && scroll->enabled && scroll->content) return scroll;
    }
    return nullptr;
}

bool IsControl(const GameObject& o) {
    return o.builtIn(ComponentKind::Button) || o.builtIn(ComponentKind::Toggle);
}

void CollectControls(GameObject& o, std::vector<GameObject*>& found) {
    if (!o.activeSelf()) return;
    if (IsControl(o)) found.push_back(&o);
    for (const auto& child : o.children()) CollectControls(*child, found);
}

}  // namespace

void KeyboardFocus::Awake() {
    const char* logControls = std::getenv("MARLOWEN_LOG_CONTROLS");
    logControls_ = logControls && *logControls && std::string_view(logControls) != "0";
    Scene& scene = gameObject().scene();
    GameObject* overlay = &scene.CreateObject("KeyboardFocusRing");
    overlayId_ = overlay->id();
    overlay->size = {Letterbox::CanvasWidth, Letterbox::CanvasHeight};
    Camera& camera = overlay->AddComponent<Camera>();
    camera.layer = RingLayer;
    // No tap receiver: the ring is drawn over the controls but never takes their taps.
    GameObject& canvas = overlay->AddChild("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<ResolutionScaler>().referenceResolution = {Letterbox::CanvasWidth,
                                                                   Letterbox::CanvasHeight};
    GameObject* ring = &canvas.AddChild("Ring");
    ringId_ = ring->id();
    // Two tones, so that the ring shows on dark and light faces alike.
    for (const char* side : {"Top", "Bottom", "Left", "Right"}) {
        GameObject& bar = ring->AddChild(std::string("Outer") + side);
        Image& image = bar.AddComponent<Image>();
        image.colour = Colour::Hex(0x111827);
        image.raycastTarget = false;
    }
    for (const char* side : {"Top", "Bottom", "Left", "Right"}) {
        GameObject& bar = ring->AddChild(std::string("Inner") + side);
        Image& image = bar.AddComponent<Image>();
        image.colour = Colour::Hex(0xFFD23F);
        image.raycastTarget = false;
    }
    ring->SetActive(false);
}

GameObject* KeyboardFocus::ring() const {
    return ringId_ ? gameObject().scene().FindById(ringId_) : nullptr;
}

void KeyboardFocus::OnDestroy() {
    if (GameObject* overlay = gameObject().scene().FindById(overlayId_))
        gameObject().scene().Destroy(*overlay);
    overlayId_ = ringId_ = 0;
    handlers_.clear();
}

void KeyboardFocus::Update() {
    PlaceRing();
    if (logControls_) LogReachable();
}

void KeyboardFocus::LogReachable() {
    std::string line = "controls:";
    for (const GameObject* o : Reachable()) {
        const Vec2 c = o->WorldCentre();
        line += "\t" + o->Path() + " @" +
                std::to_string(std::lround(c.x + Letterbox::CanvasWidth / 2)) + "," +
                std::to_string(std::lround(Letterbox::CanvasHeight / 2 - c.y));
    }
    if (line == loggedControls_) return;
    loggedControls_ = line;
    Log::Info(line);
}

int KeyboardFocus::AddKeyHandler(KeyHandler handler) {
    handlers_.push_back({nextHandle_, std::move(handler), nullptr});
    return nextHandle_++;
}

int KeyboardFocus::AddTextHandler(TextHandler handler) {
    handlers_.push_back({nextHandle_, nullptr, std::move(handler)});
    return nextHandle_++;
}

void KeyboardFocus::RemoveHandler(int handle) {
    std::erase_if(handlers_, [handle](const Entry& e) { return e.handle == handle; });
}

bool KeyboardFocus::IsReachable(InputDispatcher& input, GameObject& control) {
    if (!control.activeInHierarchy()) return false;
    control.scene().ApplyLayout();  // so the centre below is this frame's
    return input.HitTest(control.WorldCentre()) == &control;
}

bool KeyboardFocus::TapIfReachable(InputDispatcher& input, GameObject& control) {
    // A press held by the pointer keeps the injected tap out, as a second finger would be.
    if (input.pressing() || !IsReachable(input, control)) return false;
    return input.TapObject(control) == &control;
}

std::vector<GameObject*> KeyboardFocus::Reachable() const {
    Scene& scene = gameObject().scene();
    InputDispatcher& input = scene.Input();
    std::vector<GameObject*> controls;
    if (!input.enabled()) return controls;
    for (std::size_t i = 0; i < scene.rootCount(); ++i) CollectControls(scene.GetRoot(i), controls);
    // One layout for all the look-ups, and the scroll viewports first: in a long list nearly
    // every control lies outside its viewport, and that costs a few ancestors, not a scene walk.
    scene.ApplyLayout();
    std::erase_if(controls, [&input](GameObject* o) {
        const Vec2 centre = o->WorldCentre();
        for (const GameObject* p = o->parent(); p; p = p->parent()) {
            const auto* scroll = p->GetComponent<ScrollView>();
            if (scroll && !scroll->Contains(centre)) return true;
        }
        return input.HitTestLaidOut(centre) != o;
    });
    std::stable_sort(controls.begin(), controls.end(), [](GameObject* a, GameObject* b) {
        const Vec2 ca = a->WorldCentre(), cb = b->WorldCentre();
        // One row: centres within a few units of each other.
        if (std::fabs(ca.y - cb.y) > 8) return ca.y > cb.y;
        return ca.x < cb.x;
    });
    return controls;
}

GameObject* KeyboardFocus::focused() const {
    if (!ringShown_ || focusedId_ == 0) return nullptr;
    GameObject* o = gameObject().scene().FindById(focusedId_);
    if (!o || !IsReachable(gameObject().scene().Input(), *o)) return nullptr;
    return o;
}

bool KeyboardFocus::PressKey(Key key) {
    // Newest first; a copy, since a handler may change the list.
    const std::vector<Entry> handlers = handlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (it->key && it->key(key)) return true;
    }
    InputDispatcher& input = gameObject().scene().Input();
    switch (key) {
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down:
            Move(key);
            return true;
        case Key::Enter:
            if (GameObject* o = focused()) return TapIfReachable(input, *o);
            for (GameObject* o : Reachable()) {
                if (std::find(confirmNames.begin(), confirmNames.end(), o->name()) !=
                    confirmNames.end())
                    return TapIfReachable(input, *o);
            }
            return false;
        case Key::Back:
            for (GameObject* o : Reachable()) {
                if (std::find(backNames.begin(), backNames.end(), o->name()) != backNames.end())
                    return TapIfReachable(input, *o);
            }
            return false;
        case Key::Backspace:
            return false;
    }
    return false;
}

bool KeyboardFocus::TypeText(const std::string& utf8) {
    const std::vector<Entry> handlers = handlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (it->text && it->text(utf8)) return true;
    }
    return false;
}

void KeyboardFocus::PointerUsed() {
    ringShown_ = false;
    PlaceRing();
}

namespace {

// The control that lies furthest straight ahead of `from` that way (within 45 degrees of the
// arrow), nearer ones first; null when none does.
GameObject* Ahead(const std::vector<GameObject*>& controls, const GameObject* current, Vec2 from,
                  KeyboardFocus::Key direction) {
    using Key = KeyboardFocus::Key;
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* o : controls) {
        if (o == current) continue;
        const Vec2 d = o->WorldCentre() - from;
        float along = 0, across = 0;
        switch (direction) {
            case Key::Right:
                along = d.x, across = d.y;
                break;
            case Key::Left:
                along = -d.x, across = d.y;
                break;
            case Key::Up:
                along = d.y, across = d.x;
                break;
            default:
                along = -d.y, across = d.x;
                break;
        }
        if (along <= 1 || std::fabs(across) > along) continue;
        // Straight ahead wins over nearer but off to the side.
        const float score = along + 2 * std::fabs(across);
        if (score < bestScore) {
            bestScore = score;
            best = o;
        }
    }
    return best;
}

}  // namespace

void KeyboardFocus::Move(Key direction) {
    const std::vector<GameObject*> controls = Reachable();
    GameObject* current = focused();
    ringShown_ = true;
    if (controls.empty()) {
        focusedId_ = 0;
        PlaceRing();
        return;
    }
    if (!current) {
        // The first arrow only shows where the ring starts.
        focusedId_ = controls.front()->id();
        PlaceRing();
        return;
    }
    const Vec2 from = current->WorldCentre();
    GameObject* best = Ahead(controls, current, from, direction);
    ScrollView* scroll = ScrollViewAround(*current);
    if (!best && scroll) {
        // What the list hides beyond its edge: the next control that way among its content,
        // scrolled into view, if a tap could then reach it.
        std::vector<GameObject*> hidden;
        CollectControls(*scroll->content, hidden);
        std::erase_if(hidden, [](GameObject* o) { return !o->activeInHierarchy(); });
        if (GameObject* next = Ahead(hidden, current, from, direction)) {
            scroll->ScrollIntoView(*next);
            if (IsReachable(gameObject().scene().Input(), *next)) best = next;
        }
    }
    if (best) {
        focusedId_ = best->id();
        // A ringed control half under the list's edge comes wholly into view.
        if (ScrollView* around = ScrollViewAround(*best)) around->ScrollIntoView(*best);
    }
    PlaceRing();
}

void KeyboardFocus::PlaceRing() {
    GameObject* ringObject = ring();
    if (!ringObject) return;
    GameObject* target = focused();
    if (!target) {
        if (ringObject->activeSelf()) ringObject->SetActive(false);
        return;
    }
    const Bounds b = WorldBounds(*target);
    const float m = ringMargin, t = ringThickness;
    const float w = b.right - b.left + 2 * m, h = b.top - b.bottom + 2 * m;
    ringObject->localPosition = {(b.left + b.right) / 2, (b.bottom + b.top) / 2, 0};
    ringObject->size = {w, h};
    auto place = [&](std::size_t i, float inset, float thickness) {
        const float iw = w - 2 * inset, ih = h - 2 * inset;
        GameObject &top = ringObject->GetChild(i), &bottom = ringObject->GetChild(i + 1);
        GameObject &left = ringObject->GetChild(i + 2), &right = ringObject->GetChild(i + 3);
        top.size = bottom.size = {iw, thickness};
        top.localPosition = {0, ih / 2 - thickness / 2, 0};
        bottom.localPosition = {0, -ih / 2 + thickness / 2, 0};
        left.size = right.size = {thickness, ih};
        left.localPosition = {-iw / 2 + thickness / 2, 0, 0};
        right.localPosition = {iw / 2 - thickness / 2, 0, 0};
    };
    place(0, 0, t);
    // Dark, gold, dark: a fifth, three fifths and a fifth of the thickness.
    place(4, t / 5, t * 3 / 5);
    if (!ringObject->activeSelf()) ringObject->SetActive(true);
}

}  // namespace Platform
