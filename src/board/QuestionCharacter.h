#pragma once
// One letter tile of the pool. Tapping it sends its letter to the lowest free answer slot; it then
// shrinks away until the letter is given back. A used-up tile (hint letter, removed by a hint, or
// part of a solved word) stays hidden for the rest of the question.
#include <string>

#include "platform/loop/Event.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class Button;
class Text;
}  // namespace Platform

namespace QuizView {

class QuestionCharacter : public Platform::Behaviour {
  public:
    QuestionCharacter() = default;
    // A copy (Instantiate) starts unsubscribed; it wires itself when it awakes.
    QuestionCharacter(const QuestionCharacter& other);
    ~QuestionCharacter() override;

    Platform::Text* questionSlot = nullptr;
    int index = 0;
    std::string currentChar;
    // Saved as "?": the tile never comes back in this question.
    bool isHintUse = false;
    Platform::Button* questionButton = nullptr;
    // The tile's letter sits in a slot; further taps are ignored.
    bool isClick = false;

    static constexpr double GrowDelay = 0.22;
    static constexpr double ScaleTime = 0.2;

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const Platform::CloneMap& map) override;

    void SetCharacter(const std::string& str);
    // hint: the letter is placed by a hint and fixed in its slot.
    void ClickOnSlot(bool hint);
    // The letter came back from its slot.
    void FillCharacter();
    void FillWord();
    void Reset();
    void UpdateAnswer(bool value);
    void SetAsHintUse(bool value);
    void ScaleUpAnimation();
    void ScaleDownAnimation();

    bool shown() const;

  private:
    void Unsubscribe();

    Platform::Event<>::Handle resetHandle_ = 0;
    Platform::Event<bool>::Handle updateHandle_ = 0;
};

}  // namespace QuizView
