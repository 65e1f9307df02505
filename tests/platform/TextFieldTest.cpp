// The text field: typing and editing at the caret by whole characters, the cap, masking, the
// blinking caret to the frame, the one focused field, and SDL's own events reaching it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/input/TextField.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "support/GameTest.h"

namespace {

using Platform::TextField;
using Key = TextField::Key;

class TextFieldTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The scene is built on the loop, so the base fixture has to be set up first.
        scene_ = std::make_unique<Platform::Scene>(loop());
        field = &Make("Email");
        other = &Make("Password");
        other->masked = true;
    }
    void TearDown() override {
        // The scene goes before the loop it was built on. After this, field and other lead
        // nowhere, as their components were made in that scene.
        scene_.reset();
        GameTest::TearDown();
    }
    TextField& Make(const char* name) {
        Platform::GameObject& object = scene_->CreateObject(name);
        TextField& f = object.AddComponent<TextField>();
        // The label is a child object with a Text of its own. Cases read label->text to see what
        // reaches the screen, and Shown() for the same string straight from the field.
        f.label = &object.AddChild("Label").AddComponent<Platform::Text>();
        f.placeholder = "you@example.com";
        return f;
    }

    std::unique_ptr<Platform::Scene> scene_;
    TextField* field = nullptr;
    TextField* other = nullptr;
};

TEST_F(TextFieldTest, EditsAtTheCaretByWholeCharacters) {
    field->Focus();
    field->TypeText("caf\xC3\xA9");  // café: the é is two bytes
    // The caret counts bytes, not characters: three for "caf" and two for the é.
    EXPECT_EQ(field->caret(), 5u);
    const struct {
        Key key;
        const char* text;
        std::size_t caret;
    } steps[] = {
        {Key::Left, "caf\xC3\xA9", 3},  {Key::Left, "caf\xC3\xA9", 2},
        {Key::Delete, "ca\xC3\xA9", 2}, {Key::Right, "ca\xC3\xA9", 4},
        {Key::Backspace, "ca", 2},      {Key::Home, "ca", 0},
        {Key::Backspace, "ca", 0},      {Key::End, "ca", 2},
        {Key::Right, "ca", 2},          {Key::Delete, "ca", 2},
    };
    // The steps run on from one another, so their order matters. Delete at 2 takes the f and
    // leaves the caret where it is; Right then crosses both bytes of the é, from 2 to 4, and
    // Backspace removes both at once. Backspace at the start, and Right and Delete at the end,
    // change nothing.
    for (const auto& step : steps) {
        field->PressKey(step.key);
        EXPECT_EQ(field->text(), step.text) << static_cast<int>(step.key);
        EXPECT_EQ(field->caret(), step.caret) << static_cast<int>(step.key);
    }
    // The steps left "ca" with the caret at its end. From Home, only the X and the Y go in, so the
    // caret stands at 2 and not at 4.
    field->PressKey(Key::Home);
    field->TypeText("X\nY\t");  // no control characters in one line
    EXPECT_EQ(field->text(), "XYca");
    EXPECT_EQ(field->caret(), 2u);
}

TEST_F(TextFieldTest, TypingStopsAtTheCapOnACharacterBoundary) {
    // The cap is in bytes. "abc" and one é make exactly 5; the second é would make 7, so it is
    // dropped whole, and a full field then refuses even the one-byte z.
    field->maxBytes = 5;
    field->Focus();
    field->TypeText("abc\xC3\xA9\xC3\xA9");
    EXPECT_EQ(field->text(), "abc\xC3\xA9");
    field->TypeText("z");
    EXPECT_EQ(field->text(), "abc\xC3\xA9");
}

TEST_F(TextFieldTest, OnlyTheFocusedFieldTakesKeysAndTheLabelShowsTheCaretBlinking) {
    EXPECT_EQ(field->Shown(), "you@example.com");
    // Typing into a field without focus is dropped, not kept for later.
    field->TypeText("lost");
    EXPECT_EQ(field->text(), "");
    field->Focus();
    field->TypeText("ab");
    EXPECT_EQ(field->Shown(), "ab|");
    // The caret changes every 30 frames: 29 leave it shown, the next one hides it. A hidden caret
    // leaves a space in its place, and another 30 frames bring the bar back.
    loop().RunFrames(29);
    EXPECT_EQ(field->Shown(), "ab|");
    loop().RunFrames(1);  // 0.5 s after the last keystroke
    EXPECT_EQ(field->Shown(), "ab ");
    loop().RunFrames(30);
    EXPECT_EQ(field->Shown(), "ab|");
    field->PressKey(Key::Left);
    EXPECT_EQ(field->Shown(), "a|b");

    // Taking the focus is enough to take it from the field that had it, with no Blur() in between.
    // The one that lost it shows its text without a caret.
    other->Focus();
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(TextField::Focused(), other);
    EXPECT_EQ(field->Shown(), "ab");
    // The literal is split because a hex escape takes in every hex digit that follows: the c of
    // "cret" would become part of \xA9.
    other->TypeText(
        "s\xC3\xA9"
        "cret");
    loop().RunFrames(1);
    // Six characters in seven bytes give six bullets, so masking counts characters too.
    EXPECT_EQ(other->label->text, "\u2022\u2022\u2022\u2022\u2022\u2022|");
    other->PressKey(Key::Home);
    EXPECT_EQ(other->Shown(), "|\u2022\u2022\u2022\u2022\u2022\u2022");
    other->Blur();
    EXPECT_EQ(TextField::Focused(), nullptr);
}

TEST_F(TextFieldTest, TabAndEnterAreTheFormsAndDoNotChangeTheText) {
    int tabs = 0, submits = 0;
    field->onTab.Add([&] { ++tabs; });
    field->onSubmit.Add([&] { ++submits; });
    field->Focus();
    field->TypeText("a");
    field->PressKey(Key::Tab);
    field->PressKey(Key::Enter);
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(field->text(), "a");
}

TEST_F(TextFieldTest, SdlTextInputKeysAndPasteReachTheFocusedField) {
    // The events below go through SDL's own queue. The text is checked right after the pushes,
    // with no frame run between, so the field has to take an event as it is pushed.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    field->Focus();
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, "hello", sizeof event.text.text);
    SDL_PushEvent(&event);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&key);
    EXPECT_EQ(field->text(), "hell");
    // The line break at the end is dropped on pasting as it is on typing: "hell" and "o world"
    // make "hello world".
    SDL_SetClipboardText("o world\n");
    key.key.keysym.sym = SDLK_v;
    key.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&key);
    // The offscreen driver may keep no clipboard; where it does, the paste lands at the caret.
    if (SDL_HasClipboardText()) {
        EXPECT_EQ(field->text(), "hello world");
    }
    field->Blur();
    SDL_PushEvent(&event);
    EXPECT_EQ(field->text().substr(0, 4), "hell");
    // The field has seen the pushed events, but they still lie in SDL's queue. They are thrown
    // away so that no later case finds them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// An input method's composition shows at the caret, marked, with the caret at its own cursor,
// until the commit replaces it with the text; the keys it uses meanwhile edit nothing.
TEST_F(TextFieldTest, AnInputMethodsCompositionShowsAtTheCaretUntilItCommits) {
    // Builds the event SDL sends while an input method composes. The cursor in start counts
    // characters: 1 stands between two kana of three bytes each.
    const auto editing = [](const char* text, int start) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        SDL_strlcpy(e.edit.text, text, sizeof e.edit.text);
        e.edit.start = start;
        e.edit.length = 0;
        return e;
    };
    // The marks and the bullet come from TextField itself, so the expected strings hold whatever
    // characters it uses for them.
    const std::string open = TextField::CompositionOpen, close = TextField::CompositionClose;
    const std::string bullet = TextField::Bullet;
    struct Case {
        const char* name;
        bool masked;
        const char* composing;
        int cursor;
        std::string shown;
    } cases[] = {
        {"the cursor inside", false, "\u304B\u306A", 1, "ab" + open + "\u304B|\u306A" + close},
        {"the cursor at the end", false, "\u304B\u306A", 2, "ab" + open + "\u304B\u306A|" + close},
        {"a cursor past the end stops there", false, "x", 9, "ab" + open + "x|" + close},
        {"masked", true, "\u304B\u306A", 1, bullet + bullet + open + bullet + "|" + bullet + close},
    };
    for (const Case& c : cases) {
        field->masked = c.masked;
        field->Focus();
        // SetText leaves the caret behind the new text, so the composition is expected after "ab".
        // A cursor of 9 in the one-character "x" is held to 1, and a masked field hides the
        // composition as well, one bullet for each character.
        field->SetText("ab");
        TextField::HandleEvent(editing(c.composing, c.cursor));
        EXPECT_EQ(field->Shown(), c.shown) << c.name;
        EXPECT_EQ(field->text(), "ab") << c.name << ": a composition is not yet text";
        field->Blur();
    }
    // The last case left the field masked; what follows compares plain text.
    field->masked = false;
    field->Focus();
    field->SetText("ab");
    TextField::HandleEvent(editing("\u304B\u306A", 2));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    // While a composition is open, Backspace belongs to the input method, so "ab" must stay whole.
    TextField::HandleEvent(key);
    EXPECT_EQ(field->text(), "ab") << "the input method's Backspace edited the field";
    SDL_Event commit{};
    commit.type = SDL_TEXTINPUT;
    SDL_strlcpy(commit.text.text, "\u4EEE\u540D", sizeof commit.text.text);
    // The commit ends the composition: its text goes in at the caret, and the marks are gone from
    // what is shown.
    TextField::HandleEvent(commit);
    EXPECT_EQ(field->text(), "ab\u4EEE\u540D");
    EXPECT_EQ(field->Shown(), "ab\u4EEE\u540D|");
    // A composition dropped (an empty one) leaves the text as it was.
    TextField::HandleEvent(editing("z", 1));
    // An empty composition closes the open one. Without that, the Backspace below would still
    // count as the input method's.
    TextField::HandleEvent(editing("", 0));
    EXPECT_EQ(field->Shown(), "ab\u4EEE\u540D|");
    // The same key event that did nothing above now erases one character, all three bytes of it.
    TextField::HandleEvent(key);
    EXPECT_EQ(field->text(), "ab\u4EEE") << "with no composition Backspace is the field's";
}

TEST_F(TextFieldTest, TextInputTheHostKeptOnStaysOnAfterTheFieldLetsGo) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const struct {
        bool onBefore;
        bool onAfter;
    } cases[] = {{true, true}, {false, false}};
    // Focus() turns SDL's text input on in both cases. Blur() has to put back the state it found,
    // so input is turned off only if it was off before.
    for (const auto& c : cases) {
        if (c.onBefore) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
        field->Focus();
        EXPECT_TRUE(SDL_IsTextInputActive());
        field->Blur();
        EXPECT_EQ(SDL_IsTextInputActive() == SDL_TRUE, c.onAfter) << c.onBefore;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A text longer than the box shows a window of it that follows the caret, so what is typed at
// the end is always in sight and nothing is drawn past the box.
TEST_F(TextFieldTest, ALongTextScrollsWithTheCaret) {
    field->visibleCharacters = 5;
    field->Focus();
    field->TypeText("abcdefgh");
    loop().RunFor(0.1);  // the caret's first half second: shown
    const struct {
        Key key;
        const char* shown;
    } steps[] = {
        {Key::End, "defgh|"},   {Key::Left, "defg|h"}, {Key::Home, "|abcde"},
        {Key::Right, "a|bcde"}, {Key::End, "defgh|"},  {Key::Backspace, "cdefg|"},
    };
    // The steps run on from one another. The window of five moves only when the caret would leave
    // it: Left from the end keeps "defgh" in view, and Home brings "abcde". Backspace at the end
    // shortens the text to "abcdefg", and the window slides back to "cdefg" to stay full. No frame
    // is run between key and check, so the key itself must renew the label.
    for (const auto& step : steps) {
        field->PressKey(step.key);
        EXPECT_EQ(field->label->text, step.shown) << "after key " << static_cast<int>(step.key);
    }
    // The window had scrolled along the longer text; a text that fits must bring it back to the
    // start.
    field->SetText("ab");
    EXPECT_EQ(field->label->text, "ab|") << "a short text shows whole";
}

// Ctrl+A selects the whole text: what is typed, pasted or erased next replaces it; a caret key
// ends the selection where it points.
TEST_F(TextFieldTest, SelectAllIsReplacedByWhatComesNext) {
    // Ctrl+A goes in as a key event, by the same way as SDL's own, and not through SelectAll().
    const auto ctrlA = [] {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_a;
        key.key.keysym.mod = KMOD_LCTRL;
        TextField::HandleEvent(key);
    };
    struct Case {
        const char* name;
        std::function<void(TextField&)> then;
        const char* text;
        std::size_t caret;
    };
    const std::vector<Case> cases = {
        {"typed", [](TextField& f) { f.TypeText("new@b.c"); }, "new@b.c", 7},
        {"backspace", [](TextField& f) { f.PressKey(Key::Backspace); }, "", 0},
        {"delete", [](TextField& f) { f.PressKey(Key::Delete); }, "", 0},
        {"left", [](TextField& f) { f.PressKey(Key::Left); }, "old@a.b", 0},
        {"right then typed",
         [](TextField& f) {
             f.PressKey(Key::Right);
             f.TypeText("x");
         },
         "old@a.bx", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetText works without focus, unlike TypeText, so the text can be there before the field
        // is focused.
        field->SetText("old@a.b");
        field->Focus();
        ctrlA();
        EXPECT_TRUE(field->allSelected());
        c.then(*field);
        EXPECT_FALSE(field->allSelected());
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->caret(), c.caret);
        field->Blur();
    }
    field->SetText("old@a.b");
    field->SelectAll();
    EXPECT_FALSE(field->allSelected()) << "a field without focus selects nothing";
}

}  // namespace
