#pragma once
// The game screen's small dialog: a message with a confirm button and, when it has a caption, a
// cancel button. Used to confirm a skip and to say that a hint costs more coins than there are.
#include <functional>
#include <string>

#include "platform/scene/Behaviour.h"

namespace Platform {
class GameObject;
class Text;
}  // namespace Platform

namespace QuizView {

class GamePlayPopUp : public Platform::Behaviour {
  public:
    GamePlayPopUp() = default;
    GamePlayPopUp(const GamePlayPopUp&) = delete;
    ~GamePlayPopUp() override;

    // The dialog of the scene, set when it is created; null before and after.
    static GamePlayPopUp* instance;

    // Scene values; the cancel button is the object that holds txtCancel.
    Platform::Text* txtDescription = nullptr;
    Platform::Text* txtAction = nullptr;
    Platform::Text* txtCancel = nullptr;
    // Run by the confirm button; may be empty.
    std::function<void()> action;
    // A screen-wide catcher of taps beside the dialog (not scaled with it): shown from the
    // dialog's first frame until it has shrunk away, so that nothing under a dialog still growing
    // takes a tap. May be absent.
    Platform::GameObject* blocker = nullptr;

    static constexpr double ScaleTime = 0.5;

    // Becomes the instance and invisible (scale 0).
    void Awake() override;
    void OnDestroy() override;

    void DisplayPopUp(const std::string& description, const std::string& actionTitle,
                      const std::string& cancelTitle, std::function<void()> onAction);
    void ActionClickEvent();
    void CancelClickEvent();

  private:
    void Shrink();
};

}  // namespace QuizView
