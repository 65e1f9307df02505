/*
 * Turns typed text and keys into taps on tiles, slots and dialog buttons. TypeText splits text
 * into folded characters, which either wait in kept_ while a picture arrives or go through
 * TypeFolded to TypeOne, which looks for a matching tile. Update types the waiting letters once
 * input opens and then lets TrackPlaced record which slots hold the player's letters. Backspace
 * relies on that record to find the newest one, and Accent relies on Backspace to swap a bare
 * letter for its accented form.
 */
#include "board/BoardKeyboard.h"

#include <algorithm>
#include <utility>

#include "board/AnswerCharacters.h"
#include "board/GamePlayPopUp.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "core/GameLanguage.h"
#include "core/PackageData.h"
#include "core/UserGameData.h"
#include "platform/input/InputDispatcher.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/render/UnicodeCase.h"
#include "platform/render/Utf8.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "play/GameplayController.h"
#include "ui/ModalView.h"

namespace QuizView {

using Platform::KeyboardFocus;

namespace {

// The label sits on a child of its button, so the button is the label's parent. Null means no
// button, which DialogKey treats as not shown.
Platform::GameObject* ButtonOf(Platform::Text* label) {
    return label ? label->gameObject().parent() : nullptr;
}

}  // namespace

// Cuts by encoded length, not by byte: "aé" has three bytes and gives two entries, "a" and "é".
std::vector<std::string> BoardKeyboard::Characters(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = Platform::Utf8::Step(utf8, at);
        out.push_back(utf8.substr(at, length));
        at += length;
    }
    return out;
}

std::string BoardKeyboard::Fold(const std::string& utf8, std::string_view language) {
    using Platform::UnicodeCase;
    const std::string composed = UnicodeCase::Composed(utf8);
    // These languages are handled before the general lower-casing, which would merge the two
    // letters: "I" folds to "ı" under "tr" but to "i" under "en".
    const bool turkic = language == "tr" || language == "az";
    std::string out;
    for (std::size_t at = 0; at < composed.size();) {
        std::size_t length = 1;
        const char32_t cp = Platform::Utf8::Decode(composed, at, length);
        if (cp == Platform::Utf8::Invalid) {
            out.append(composed, at, length);
        } else if (turkic && cp == U'I') {
            Platform::Utf8::Append(U'\u0131', out);
        } else if (turkic && cp == U'\u0130') {
            out.push_back('i');
        } else if (cp == U'\u03C2') {
            // Final sigma is how a Greek keyboard types the last letter of a word; the tile says Σ.
            Platform::Utf8::Append(U'\u03C3', out);
        } else {
            Platform::Utf8::Append(UnicodeCase::Lower(cp), out);
        }
        at += length;
    }
    return out;
}

// Without a pack in play the English rules apply.
std::string BoardKeyboard::Language() {
    const auto& pack = QuizCore::UserGameData::currentPackage;
    return pack ? pack->language : QuizCore::GameLanguage::English;
}

// Both handlers capture this, so OnDestroy has to remove them. Their result tells whether the key
// or text was taken.
void BoardKeyboard::Start() {
    if (!focus) return;
    keyHandle_ = focus->AddKeyHandler([this](KeyboardFocus::Key key) {
        switch (key) {
            case KeyboardFocus::Key::Backspace:
                return Backspace();
            case KeyboardFocus::Key::Back:
                return DialogKey(true);
            case KeyboardFocus::Key::Enter:
                return DialogKey(false);
            default:
                return false;
        }
    });
    textHandle_ = focus->AddTextHandler([this](const std::string& text) { return TypeText(text); });
}

void BoardKeyboard::OnDestroy() {
    if (focus) {
        focus->RemoveHandler(keyHandle_);
        focus->RemoveHandler(textHandle_);
    }
}

// Kept letters are typed first, so that those the taps put into slots at once are recorded in the
// same frame.
void BoardKeyboard::Update() {
    TypeKept();
    TrackPlaced();
}

bool BoardKeyboard::Arriving() const {
    // Not while the screen is left or entered (isTransition), a right answer is celebrated or a
    // skipped one shows its answer: only a question that is about to take taps.
    return view && view->IsVisible() && view->currentQuestionData && !view->isJudgedRight &&
           !GameSceneView::isTransition && !QuizController::GameplayController::isSkipAnswer &&
           !gameObject().scene().Input().enabled();
}

void BoardKeyboard::TypeKept() {
    if (kept_.empty()) return;
    // keptFor_ is only compared, never dereferenced. Letters meant for another question, or for a
    // screen no longer visible, are dropped rather than typed into the wrong board.
    if (!view || view->currentQuestionData.get() != keptFor_ || !view->IsVisible()) {
        kept_.clear();
        return;
    }
    if (!gameObject().scene().Input().enabled()) return;
    // The list is moved out first, so kept_ is already empty while the taps run and each letter is
    // typed once.
    for (const std::string& letter : std::exchange(kept_, {})) TypeFolded(letter);
}

// Drops entries whose slot changed, then appends new ones, so the order stays oldest first. If
// slots 0 and 2 hold tiles 5 and 3, and slot 0 is emptied and later takes tile 7, the pair (0, 5)
// goes and (0, 7) joins at the end as the newest.
void BoardKeyboard::TrackPlaced() {
    if (!view) return;
    const auto& slots = view->answerCharacters;
    // Gives -1 for a slot that is out of range, hidden, free, locked or blank. Recorded tiles are
    // never negative, so such a slot's entry is erased, and Backspace cannot pick a hint or a
    // solved letter.
    auto placedNow = [&slots](std::size_t i) {
        const AnswerCharacters* slot = i < slots.size() ? slots[i] : nullptr;
        if (!slot || !slot->shown() || !slot->isFillCharacter || slot->isLock || slot->isSpace)
            return -1;
        return slot->questionIndex;
    };
    std::erase_if(placed_, [&](const std::pair<std::size_t, int>& p) {
        return placedNow(p.first) != p.second;
    });
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const int tile = placedNow(i);
        if (tile < 0) continue;
        const bool known = std::any_of(placed_.begin(), placed_.end(),
                                       [i](const auto& p) { return p.first == i; });
        if (!known) placed_.emplace_back(i, tile);
    }
}

bool BoardKeyboard::TypeText(const std::string& utf8) {
    if (!view) return false;
    bool took = false;
    const std::string language = Language();
    // Composed as a whole before the split, so a letter and the accent after it become one
    // character where such a letter exists.
    for (const std::string& character : Characters(Platform::UnicodeCase::Composed(utf8))) {
        const std::string folded = Fold(character, language);
        if (Arriving()) {
            if (kept_.empty()) keptFor_ = view->currentQuestionData.get();
            // More letters than the pool has tiles could not be placed, so the surplus is dropped,
            // though still reported as taken.
            if (kept_.size() < view->questionCharacters.size()) kept_.push_back(folded);
            took = true;
            continue;
        }
        // With || in place of |=, the characters after the first one taken would not be typed.
        took |= TypeFolded(folded);
    }
    return took;
}

bool BoardKeyboard::TypeFolded(const std::string& folded) {
    std::size_t length = 0;
    const char32_t cp = Platform::Utf8::Decode(folded, 0, length);
    // A single code point that is a combining mark is no letter of its own; it joins the one typed
    // before.
    if (length == folded.size() && Platform::UnicodeCase::IsCombiningMark(cp))
        return Accent(folded);
    // Remembered even if no tile takes it: "e" may find no tile, yet the accent that follows can
    // still make an "é" that does.
    lastTyped_ = folded;
    lastPlaced_ = TypeOne(folded);
    // German upper-cases ß as SS: an answer written so takes the sharp s as its two letters.
    if (!lastPlaced_ && folded == "\u00DF" && TypeOne("s")) {
        TypeOne("s");
        // Cleared because two letters went in for one character, so a following accent has no
        // single letter to join.
        lastTyped_.clear();
        return true;
    }
    return lastPlaced_;
}

bool BoardKeyboard::Accent(const std::string& mark) {
    if (lastTyped_.empty()) return false;
    // For "e" and an acute accent this gives "é". For a pair with no composed letter the text
    // comes back unchanged, which the next test uses to reject it. The search without a tap comes
    // before Backspace, so the bare letter is given up only for a tile that can be reached.
    const std::string joined = Fold(lastTyped_ + mark, Language());
    // No such accented letter, or none of it in the pool: the bare letter stays.
    if (joined == lastTyped_ + mark || !TypeOne(joined, false)) return false;
    // The bare letter went in a moment ago: the accented one takes its place.
    if (lastPlaced_ && !Backspace()) return false;
    lastTyped_ = joined;
    lastPlaced_ = TypeOne(joined);
    return lastPlaced_;
}

// Needs view to be set, which TypeText and TypeKept check. A matching tile that cannot be reached
// does not end the search, so a later tile with the same letter still gets its chance.
bool BoardKeyboard::TypeOne(const std::string& folded, bool tap) {
    Platform::InputDispatcher& input = gameObject().scene().Input();
    const std::string language = Language();
    for (QuestionCharacter* tile : view->questionCharacters) {
        if (!tile || !tile->shown() || tile->isClick || tile->isHintUse || !tile->questionButton)
            continue;
        if (Fold(tile->currentChar, language) != folded) continue;
        Platform::GameObject& button = tile->questionButton->gameObject();
        if (tap ? KeyboardFocus::TapIfReachable(input, button)
                : KeyboardFocus::IsReachable(input, button))
            return true;
    }
    return false;
}

bool BoardKeyboard::Backspace() {
    if (!view) return false;
    // Letters may have come or gone since the last Update. This also drops entries for missing
    // slots, so the loop below can index answerCharacters and use the slot without checks.
    TrackPlaced();
    Platform::InputDispatcher& input = gameObject().scene().Input();
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
        AnswerCharacters* slot = view->answerCharacters[it->first];
        if (!slot->answerButton) continue;
        // Only the last one: an older letter is not given back in its place.
        return KeyboardFocus::TapIfReachable(input, slot->answerButton->gameObject());
    }
    return false;
}

bool BoardKeyboard::DialogKey(bool back) {
    Platform::InputDispatcher& input = gameObject().scene().Input();
    struct Dialog {
        Platform::Text* action;
        Platform::Text* cancel;
    };
    std::vector<Dialog> dialogs;
    // The game's dialog draws over the game screen's own.
    if (ModalView* modal = ModalView::instance)
        dialogs.push_back({modal->txtAction, modal->txtCancel});
    if (GamePlayPopUp* popUp = GamePlayPopUp::instance)
        dialogs.push_back({popUp->txtAction, popUp->txtCancel});
    for (const Dialog& dialog : dialogs) {
        Platform::GameObject* action = ButtonOf(dialog.action);
        Platform::GameObject* cancel = ButtonOf(dialog.cancel);
        const bool actionShown = action && KeyboardFocus::IsReachable(input, *action);
        const bool cancelShown = cancel && KeyboardFocus::IsReachable(input, *cancel);
        // A dialog with no reachable button is not open to the player, so the key passes to the
        // next one.
        if (!actionShown && !cancelShown) continue;
        if (back) {
            KeyboardFocus::TapIfReachable(input, cancelShown ? *cancel : *action);
            return true;
        }
        // Enter on a ringed button presses that one: the player moved there on purpose.
        if (focus && focus->focused()) return false;
        // If only the cancel button can be reached, Enter taps nothing but still counts as taken.
        if (actionShown) KeyboardFocus::TapIfReachable(input, *action);
        return true;
    }
    return false;
}

}  // namespace QuizView
