/*
 * Edits one line of text and writes it, with its caret, into a label. SDL events reach HandleEvent
 * through an event watch and go to the one focused field, which changes text_, caret_ or
 * composition_ and then calls Refresh to move the visible window and render. caret_ counts bytes
 * while the window counts characters, so the code converts through Utf8 and keeps caret_ between
 * whole characters. Focus, the watch and SDL text input are shared by the fields; Blur gives them
 * up.
 */
#include "platform/input/TextField.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/loop/Loop.h"
#include "platform/render/Utf8.h"
#include "platform/scene/Text.h"

namespace Platform {

TextField* TextField::focused_ = nullptr;
bool TextField::watching_ = false;
bool TextField::startedTextInput_ = false;

namespace {

std::size_t CharacterCount(const std::string& text) {
    return Utf8::Length(text);
}

// Control characters (a pasted line break, a tab) have no place in a one-line field.
std::string OneLine(const std::string& utf8) {
    std::string out;
    for (const char c : utf8) {
        // Where char is signed, the bytes of a multi-byte character are negative and would be
        // dropped as control codes without the cast: é is C3 A9, and both bytes must pass.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        out += c;
    }
    return out;
}

}  // namespace

void TextField::OnDestroy() {
    // focused_ would otherwise point at a destroyed field, and the next key event would go to it.
    if (focused_ == this) Blur();
}

void TextField::Update() {
    Refresh();
    // The caret blinks on the clock alone, with no timer that would end the loop's rest.
    if (focused() && Loop::HasCurrent()) Loop::Current().KeepAwake();
}

void TextField::SetText(std::string text) {
    text_.clear();
    caret_ = 0;
    allSelected_ = false;
    Insert(std::move(text));
    Refresh();
}

void TextField::Focus() {
    if (focused_ == this) return;
    TextField* previous = std::exchange(focused_, this);
    if (previous) previous->Refresh();
    focusedAt_ = Loop::Current().Time();
    // One watch serves the fields in turn; a second would deliver keys twice. Without SDL video a
    // focused field can still be driven through TypeText and PressKey.
    if (!watching_ && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_AddEventWatch(&TextField::Watch, nullptr);
        watching_ = true;
    }
    // The host may keep text input on for its own keys; only what a field turned on it turns off.
    if (SDL_WasInit(SDL_INIT_VIDEO) && !SDL_IsTextInputActive()) {
        SDL_StartTextInput();
        // Stays true when focus passes straight to another field, since text input is then already
        // active; the Blur of the last one stops it.
        startedTextInput_ = true;
    }
    caret_ = text_.size();
    Refresh();
}

void TextField::SelectAll() {
    if (!focused() || text_.empty()) return;
    allSelected_ = true;
    caret_ = text_.size();
    Refresh();
}

void TextField::DropSelected() {
    if (!std::exchange(allSelected_, false)) return;
    text_.clear();
    caret_ = 0;
}

void TextField::Blur() {
    if (focused_ != this) return;
    focused_ = nullptr;
    composition_.clear();
    compositionCursor_ = 0;
    allSelected_ = false;
    if (startedTextInput_ && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    startedTextInput_ = false;
    if (watching_) {
        SDL_DelEventWatch(&TextField::Watch, nullptr);
        watching_ = false;
    }
    Refresh();
}

void TextField::TypeText(const std::string& utf8) {
    if (!focused()) return;
    // A commit ends the composition it came from.
    composition_.clear();
    compositionCursor_ = 0;
    DropSelected();
    Insert(OneLine(utf8));
    focusedAt_ = Loop::Current().Time();
    Refresh();
}

void TextField::Insert(std::string utf8) {
    // Whole characters only, up to the cap.
    std::size_t take = 0;
    while (take < utf8.size()) {
        const std::size_t next = take + Utf8::Step(utf8, take);
        // next is the number of new bytes with one more character taken. With maxBytes 10 and 8
        // bytes present, "aé" gives 8 + 1 = 9 for the a, then 8 + 3 = 11 with the two-byte é, so
        // just the a goes in.
        if (text_.size() + next > maxBytes) break;
        take = next;
    }
    text_.insert(caret_, utf8, 0, take);
    caret_ += take;
}

void TextField::Compose(const std::string& utf8, int cursor) {
    if (!focused()) return;
    // The composition is kept out of text_ and does not count toward maxBytes until its commit
    // arrives through TypeText. An empty string ends it.
    composition_ = OneLine(utf8);
    compositionCursor_ = std::max(0, cursor);
    focusedAt_ = Loop::Current().Time();
    Refresh();
}

void TextField::PressKey(Key key) {
    if (!focused()) return;
    // The start of the character that ends just before `at`.
    const auto back = [this](std::size_t at) { return Utf8::Back(text_, at); };
    // Cleared up front because a key press ends the selection unless its case sets it again, as
    // Tab, Enter and SelectAll do.
    const bool selected = std::exchange(allSelected_, false);
    switch (key) {
        case Key::Backspace:
        case Key::Delete:
            if (selected) {
                text_.clear();
                caret_ = 0;
                break;
            }
            if (key == Key::Delete) {
                if (caret_ < text_.size()) text_.erase(caret_, Utf8::Step(text_, caret_));
                break;
            }
            if (caret_ > 0) {
                // With "aé" and the caret at byte 3, start is 1: two bytes go and the caret moves
                // to 1.
                const std::size_t start = back(caret_);
                text_.erase(start, caret_ - start);
                caret_ = start;
            }
            break;
        case Key::Left:
            // Out of a selection the caret goes to its start, as Right goes to its end.
            if (selected) {
                caret_ = 0;
            } else if (caret_ > 0) {
                caret_ = back(caret_);
            }
            break;
        case Key::Right:
            if (!selected && caret_ < text_.size()) caret_ += Utf8::Step(text_, caret_);
            break;
        case Key::Home:
            caret_ = 0;
            break;
        case Key::End:
            caret_ = text_.size();
            break;
        case Key::Paste:
            if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
                char* clip = SDL_GetClipboardText();
                if (clip) {
                    if (selected) {
                        text_.clear();
                        caret_ = 0;
                    }
                    // Insert works on a copy, so SDL's buffer can be released right after it, with
                    // SDL_free as SDL requires.
                    Insert(OneLine(clip));
                    SDL_free(clip);
                }
            }
            break;
        case Key::Tab:
            // The handler finds the selection as it was. Returning right after it skips the redraw
            // below, since the handler may have moved the focus.
            allSelected_ = selected;
            onTab.Invoke();
            return;
        case Key::Enter:
            allSelected_ = selected;
            onSubmit.Invoke();
            return;
        case Key::SelectAll:
            SelectAll();
            return;
    }
    focusedAt_ = Loop::Current().Time();
    Refresh();
}

void TextField::HandleEvent(const SDL_Event& event) {
    TextField* field = focused_;
    if (!field) return;
    if (event.type == SDL_TEXTINPUT) {
        field->TypeText(event.text.text);
        return;
    }
    if (event.type == SDL_TEXTEDITING) {
        field->Compose(event.edit.text, event.edit.start);
        return;
    }
    if (event.type == SDL_TEXTEDITING_EXT) {
        field->Compose(event.editExt.text ? event.editExt.text : "", event.editExt.start);
        return;
    }
    if (event.type != SDL_KEYDOWN) return;
    // The input method is using the keys to compose.
    if (!field->composition_.empty()) return;
    const SDL_Keycode sym = event.key.keysym.sym;
    const bool ctrl = (event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    switch (sym) {
        case SDLK_BACKSPACE:
            field->PressKey(Key::Backspace);
            break;
        case SDLK_DELETE:
            field->PressKey(Key::Delete);
            break;
        case SDLK_LEFT:
            field->PressKey(Key::Left);
            break;
        case SDLK_RIGHT:
            field->PressKey(Key::Right);
            break;
        case SDLK_HOME:
            field->PressKey(Key::Home);
            break;
        case SDLK_END:
            field->PressKey(Key::End);
            break;
        case SDLK_TAB:
            field->PressKey(Key::Tab);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // A held key repeats; Enter counts once, or holding it would submit again and again.
            if (event.key.repeat == 0) field->PressKey(Key::Enter);
            break;
        case SDLK_v:
            if (ctrl) field->PressKey(Key::Paste);
            break;
        case SDLK_a:
            if (ctrl) field->PressKey(Key::SelectAll);
            break;
        default:
            break;
    }
}

int TextField::Watch(void*, SDL_Event* event) {
    // SDL calls watches from the thread that pumps events, which is the frame loop's.
    if (event) HandleEvent(*event);
    // SDL ignores a watch's result, so the event still goes to the queue and the host can see it
    // as well.
    return 0;
}

std::string TextField::Shown() const {
    const bool hasFocus = focused();
    if (text_.empty() && !hasFocus) return placeholder;
    // The composition stands at the caret as if typed, marked; the caret is where the input
    // method's cursor is in it.
    std::string composing;
    std::size_t cursorBytes = 0;
    if (hasFocus && !composition_.empty()) {
        std::size_t at = 0;
        for (int n = 0; n < compositionCursor_ && at < composition_.size(); ++n)
            at += Utf8::Step(composition_, at);
        if (masked) {
            for (std::size_t i = 0, total = CharacterCount(composition_); i < total; ++i)
                composing += Bullet;
            // Measured in the bytes of what is shown. For "éa" with the cursor at 1 that is the
            // opening mark plus one Bullet, or plus 2 bytes when not masked.
            cursorBytes = std::string(CompositionOpen).size() +
                          CharacterCount(composition_.substr(0, at)) * std::string(Bullet).size();
            composing = CompositionOpen + composing + CompositionClose;
        } else {
            composing = CompositionOpen + composition_ + CompositionClose;
            cursorBytes = std::string(CompositionOpen).size() + at;
        }
    }
    // The window [first_, first_ + count) of the text's characters, with the caret's place in it.
    const std::size_t total = CharacterCount(text_);
    const std::size_t before = CharacterCount(text_.substr(0, caret_));
    const std::size_t count = visibleCharacters > 0 ? std::min(visibleCharacters, total) : total;
    // Clamped so that the window stays full: with 12 characters, 5 visible and first_ at 9, it
    // starts at 7.
    const std::size_t first = std::min(first_, total - count);
    std::string shown;
    std::size_t caretAt = 0;
    std::size_t index = 0;
    for (std::size_t at = 0; at < text_.size();) {
        const std::size_t next = at + Utf8::Step(text_, at);
        if (index >= first && index < first + count) {
            if (index == before) caretAt = shown.size();
            shown += masked ? std::string(Bullet) : text_.substr(at, next - at);
        }
        ++index;
        at = next;
    }
    // The loop notes the caret when it meets the character that follows it; a caret after the last
    // visible character has none there, so it goes at the end.
    if (before >= first + count) caretAt = shown.size();
    if (!composing.empty()) {
        shown.insert(caretAt, composing);
        caretAt += cursorBytes;
    }
    if (hasFocus) {
        // Shown for the first half of each second after the last keystroke, hidden for the other.
        const double since = Loop::Current().Time() - focusedAt_;
        const bool on = std::fmod(since, 2 * BlinkSeconds) < BlinkSeconds;
        shown.insert(caretAt, on ? Caret : " ");
    }
    return shown;
}

void TextField::Scroll() {
    const std::size_t total = CharacterCount(text_);
    if (visibleCharacters == 0 || total <= visibleCharacters) {
        first_ = 0;
        return;
    }
    const std::size_t before = CharacterCount(text_.substr(0, caret_));
    // The window moves just far enough. With 5 visible, a caret at 8 moves first_ from 0 to 3,
    // which puts it right after the last visible character; going back to 2 moves first_ to 2.
    if (before < first_) first_ = before;
    if (before > first_ + visibleCharacters) first_ = before - visibleCharacters;
    // After a deletion the window may reach past the end: with 6 characters left, 5 visible and
    // first_ at 3, it goes back to 1. The early return above keeps this unsigned subtraction from
    // wrapping.
    first_ = std::min(first_, total - visibleCharacters);
}

void TextField::Refresh() {
    // Comes first because Shown reads first_.
    Scroll();
    if (!label) return;
    label->text = Shown();
    label->colour = text_.empty() && !focused() ? placeholderColour
                    : allSelected_              ? selectionColour
                                                : textColour;
}

}  // namespace Platform
