#pragma once
// The keyboard's way into the scene. Keys never reach a control directly: every key ends in a tap
// at the centre of a control, and only when a tap there would reach that very control now (the
// dispatcher on, the control interactable, nothing above it). So a key does exactly what the
// matching tap would do, and nothing while the screen blocks taps.
//
// Handlers (the game's own keys: letters on the board, a dialog's buttons) are asked first,
// newest first; what none of them takes is the focus ring's: the arrows move a visible ring over
// the controls a tap could reach, Enter taps the ringed one (with no ring, a reachable control
// named in confirmNames), and the back key taps a reachable control named in backNames. A pointer
// press hides the ring until the next arrow key.
//
// With MARLOWEN_LOG_CONTROLS set in the environment, every change of what a tap could reach is
// logged as one line, "controls:" then, per control, a tab, its path, " @", and its centre in
// canvas pixels (1536 x 2048, origin top-left, y down): a debug aid for driving the game from
// outside (scripts, desktop automation) without guessing where its buttons are.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Vec2.h"

namespace Platform {

class GameObject;
class InputDispatcher;

class KeyboardFocus : public Behaviour {
  public:
    enum class Key { Back, Enter, Backspace, Left, Right, Up, Down };
    // True when the handler took the key or the text; a handler may add or remove handlers.
    using KeyHandler = std::function<bool(Key)>;
    using TextHandler = std::function<bool(const std::string& utf8)>;

    KeyboardFocus() = default;
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;

    // Names of the controls that mean "back" on a screen or a dialog ("Back", "Close", ...,
    // and a one-button dialog's only button).
    std::vector<std::string> backNames;
    // Names of the controls Enter presses while the ring stands nowhere (a dialog's one button).
    std::vector<std::string> confirmNames;
    // Screen units between the ringed control's edge and the ring's.
    float ringMargin = 12;
    float ringThickness = 20;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    int AddKeyHandler(KeyHandler handler);
    int AddTextHandler(TextHandler handler);
    void RemoveHandler(int handle);

    // What the host calls; true when something took the key.
    bool PressKey(Key key);
    bool TypeText(const std::string& utf8);
    void PointerUsed();

    // The ringed control, or null (none yet, hidden, or no longer reachable).
    GameObject* focused() const;
    GameObject* ring() const;

    // The Buttons and Toggles a tap at their centre would reach now, top row first, then left to
    // right.
    std::vector<GameObject*> Reachable() const;
    // Taps the control at its centre if a tap there reaches it; true when it was clicked.
    static bool TapIfReachable(InputDispatcher& input, GameObject& control);
    static bool IsReachable(InputDispatcher& input, GameObject& control);

  private:
    void Move(Key direction);
    void PlaceRing();
    void LogReachable();

    struct Entry {
        int handle;
        KeyHandler key;
        TextHandler text;
    };
    std::vector<Entry> handlers_;
    int nextHandle_ = 1;
    std::uint64_t focusedId_ = 0;
    bool ringShown_ = false;
    bool logControls_ = false;
    std::string loggedControls_;
    // By id: the scene may take them down before this component when it goes.
    std::uint64_t overlayId_ = 0;
    std::uint64_t ringId_ = 0;
};

}  // namespace Platform
