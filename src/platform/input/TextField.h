#pragma once
// A one-line text field: typing through SDL's text input, a caret that Left, Right, Home and End
// move, Backspace and Delete, paste (Ctrl+V) from the clipboard, select all (Ctrl+A, replaced by
// what is typed, pasted or erased next), a masked form for passwords, Tab to the next field and
// Enter to submit. The field shows itself through its `label` Text: the text (or one bullet a
// character), with a blinking bar at the caret while it has focus, or the placeholder while it is
// empty; a text longer than the box shows a window of it that follows the caret. One field of a
// scene has focus at a time. While an input method composes (SDL_TEXTEDITING), what it has so
// far shows at the caret, between CompositionOpen and CompositionClose, until it commits the text
// (SDL_TEXTINPUT) or drops it.
#include <cstddef>
#include <string>

#include "platform/loop/Event.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Colour.h"

union SDL_Event;

namespace Platform {

class Text;

class TextField : public Behaviour {
  public:
    enum class Key { Backspace, Delete, Left, Right, Home, End, Tab, Enter, Paste, SelectAll };

    static constexpr double BlinkSeconds = 0.5;
    static constexpr const char* Bullet = "\u2022";
    static constexpr const char* Caret = "|";
    // Around the text an input method is composing, so it reads apart from what is typed.
    static constexpr const char* CompositionOpen = "\u2039";
    static constexpr const char* CompositionClose = "\u203A";

    // Scene values.
    Text* label = nullptr;
    std::string placeholder;
    bool masked = false;
    // In bytes of UTF-8; typing and pasting stop there (whole characters only).
    std::size_t maxBytes = 254;
    Colour textColour = Colour::Black();
    Colour placeholderColour = Colour::Hex(0x6B6B6B);
    // The label's colour while the whole text is selected.
    Colour selectionColour = Colour::Hex(0x1F5FBF);
    // Characters the box shows at most (0: all); a longer text scrolls with the caret.
    std::size_t visibleCharacters = 0;

    // Tab (the form moves the focus on) and Enter (the form submits).
    Event<> onTab;
    Event<> onSubmit;

    TextField() = default;
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    void Update() override;
    void OnDestroy() override;

    const std::string& text() const { return text_; }
    // Replaces the text; the caret goes to its end.
    void SetText(std::string text);
    // Caret position in bytes, always on a character boundary.
    std::size_t caret() const { return caret_; }
    // Selects the whole text, with the caret at its end; only a focused field with text.
    void SelectAll();
    bool allSelected() const { return allSelected_; }

    // Takes the keyboard from whichever field had it, and starts SDL's text input.
    void Focus();
    void Blur();
    bool focused() const { return focused_ == this; }
    static TextField* Focused() { return focused_; }

    // What the keyboard does; a field without focus ignores both.
    void TypeText(const std::string& utf8);
    void PressKey(Key key);
    // What the input method is composing, its cursor `cursor` characters in; "" when it ends.
    // The keys it takes meanwhile (Backspace, Enter, the arrows) are its own, not the field's.
    void Compose(const std::string& utf8, int cursor);
    const std::string& composition() const { return composition_; }
    // An SDL event: text input and the editing keys reach the focused field.
    static void HandleEvent(const SDL_Event& event);

    // What the label shows now.
    std::string Shown() const;

  private:
    void Insert(std::string utf8);
    // A selection is replaced by what comes next: the text goes before that is inserted.
    void DropSelected();
    // Moves the shown window so that the caret stays inside it.
    void Scroll();
    void Refresh();
    static int Watch(void* data, SDL_Event* event);

    std::string text_;
    std::size_t caret_ = 0;
    std::string composition_;
    int compositionCursor_ = 0;
    bool allSelected_ = false;
    std::size_t first_ = 0;  // the first character shown
    double focusedAt_ = 0;
    static TextField* focused_;
    static bool watching_;
    static bool startedTextInput_;
};

}  // namespace Platform
