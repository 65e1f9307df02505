#pragma once
// One answer slot. It is free, holds a letter the player placed (tap to give it back), a fixed
// letter (preset, hint, solved word or right answer), or stands for a blank between words. Its
// content is always read back from its label.
#include <string>
#include <vector>

#include "platform/loop/Event.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Colour.h"

namespace Platform {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace Platform

namespace QuizView {

class AnswerCharacters : public Platform::Behaviour {
  public:
    AnswerCharacters() = default;
    // A copy (Instantiate) starts unsubscribed; it wires itself when it awakes.
    AnswerCharacters(const AnswerCharacters& other);
    ~AnswerCharacters() override;

    // imageColor entries.
    static constexpr int FreeColour = 0;
    static constexpr int FixedColour = 1;
    static constexpr int PlacedColour = 2;

    Platform::Text* answerSlot = nullptr;
    Platform::Image* backgroundImage = nullptr;
    int index = 0;
    // Occupied (a letter or a blank): takes no letter.
    bool isFillCharacter = false;
    std::string currentChar;
    // The tile whose letter the slot holds, -1 for none.
    int questionIndex = -1;
    bool isSpace = false;
    // The letter can no longer be given back.
    bool isLock = false;
    bool isWord = false;
    Platform::Button* answerButton = nullptr;
    // Shapes beside the colours, for players who do not tell them apart: the wrong mark (an
    // outline and a cross) on a slot whose letter was part of a wrong answer, until a letter is
    // placed in it or taken back from it; the lock mark on a letter that cannot be given back.
    Platform::GameObject* wrongMark = nullptr;
    Platform::GameObject* lockMark = nullptr;
    // Free, fixed and placed colours, in that order.
    std::vector<Platform::Colour> imageColor{Platform::Colour::White(), Platform::Colour::White(),
                                             Platform::Colour::White()};

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const Platform::CloneMap& map) override;

    // "" makes the slot free; any other text is a fixed letter ("'" on a white background).
    void SetCharacter(const std::string& str);
    void SetSpaceCharacter();
    // no: the tile the letter comes from.
    void SetAnswer(const std::string& str, int no, bool isHint);
    void ClickOnSlot();
    void SetWord();
    void FillTrueColor();
    std::string GetCharacter() const;
    // false: a letter the player placed goes back; true: the slot is cleared for a new question.
    void WrongAnswer(bool value);

    bool shown() const;
    // Marks the slot as holding a letter of a wrong answer.
    void MarkWrong();
    bool markedWrong() const { return markedWrong_; }

  private:
    void SetColour(int which);
    // Shows the marks that match the slot's state.
    void RefreshMarks();
    void Unsubscribe();

    Platform::Event<bool>::Handle updateHandle_ = 0;
    bool markedWrong_ = false;
};

}  // namespace QuizView
