#pragma once
// The game's own keys, on top of the keyboard focus: on the game screen a typed letter places the
// first tile a tap could reach that shows it (case aside, in any script), Backspace gives back the
// letter placed last; over the dialog Escape taps its cancel button (its only button when it has
// one) and Enter its action, unless the focus ring stands on a button. Every key is a tap through
// the input dispatcher, so a tile the tutorial keeps closed, a board still building or a screen
// that blocks taps takes no key either. Letters typed while a new picture arrives (its board set
// up, its taps not yet open) are kept and typed, in order, in the frame the board first takes taps.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace Platform {
class GameObject;
class KeyboardFocus;
}  // namespace Platform

namespace QuizView {

class GameSceneView;

class BoardKeyboard : public Platform::Behaviour {
  public:
    BoardKeyboard() = default;
    BoardKeyboard(const BoardKeyboard&) = delete;
    BoardKeyboard& operator=(const BoardKeyboard&) = delete;

    // Scene values.
    GameSceneView* view = nullptr;
    Platform::KeyboardFocus* focus = nullptr;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    bool TypeText(const std::string& utf8);
    bool Backspace();

    // What typed letters and tiles are matched by: the text composed (a letter and its accent
    // as one), then lower-cased by Unicode's rules and the language's (Turkish and Azeri pair
    // I with dotless ı and İ with i), final sigma as sigma. Bytes that are not UTF-8 stay.
    static std::string Fold(const std::string& utf8, std::string_view language = "en");
    // The UTF-8 characters of a text, one string each.
    static std::vector<std::string> Characters(const std::string& utf8);

  private:
    // Taps the first reachable tile whose letter folds to `folded`; without `tap`, only says
    // whether there is one.
    bool TypeOne(const std::string& folded, bool tap = true);
    // One folded character typed: a letter, a sharp s the answer spells as "SS", or an accent
    // that arrives on its own after its letter (some input methods send it so).
    bool TypeFolded(const std::string& folded);
    bool Accent(const std::string& mark);
    // The language of the pack in play: the tiles' letters are cased by its rules.
    static std::string Language();
    bool DialogKey(bool back);
    // Follows the board's placed letters, oldest first, whoever placed them (key or tap).
    void TrackPlaced();

    // A picture is arriving: its board is set up but takes no tap yet.
    bool Arriving() const;
    void TypeKept();

    // Folded letters typed during the arrival of this question, in order.
    std::vector<std::string> kept_;
    const void* keptFor_ = nullptr;
    // Slot number and the tile it took its letter from.
    std::vector<std::pair<std::size_t, int>> placed_;
    // The letter typed last (folded), and whether it went into a slot: an accent typed next
    // joins it.
    std::string lastTyped_;
    bool lastPlaced_ = false;
    int keyHandle_ = 0;
    int textHandle_ = 0;
};

}  // namespace QuizView
