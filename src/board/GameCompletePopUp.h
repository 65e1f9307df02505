#pragma once
// The dialog that ends a pack: it tells the player what the pack paid, and its button sends the
// completion coin to the counter and the player back to the pack list.
#include <string>

#include "platform/scene/Behaviour.h"

namespace Platform {
class CanvasGroup;
class GameObject;
class Text;
}  // namespace Platform

namespace QuizView {

class GameSceneView;

class GameCompletePopUp : public Platform::Behaviour {
  public:
    // Scene values.
    GameSceneView* gameSceneView = nullptr;
    Platform::Text* txtDescription = nullptr;
    Platform::CanvasGroup* canvasGroup = nullptr;
    // A screen-wide catcher of taps beside the dialog (not scaled with it): from the dialog's
    // first frame until the screen is left, nothing under it takes a tap, Back least of all.
    // May be absent.
    Platform::GameObject* blocker = nullptr;
    // The place of the completion coin on the card; shown only when the dialog pays. May be
    // absent.
    Platform::GameObject* rewardHalo = nullptr;

    static constexpr double GrowTime = 0.5;
    static constexpr double FadeTime = 0.5;
    static constexpr double BackDelay = 2.5;

    // Invisible (scale 0) until DisplayPopUp.
    void Start() override;
    void OnDestroy() override;

    void DisplayPopUp(const std::string& description);
    // The dialog's button.
    void OkayClick();
    // The dialog's alpha from 1 to 0 over 0.5 s.
    void testAnim();
    // At exactly 0 the completion coin flies and the screen is left 2.5 s later.
    void tweenOnUpdateCallBack(float newValue);
    void BackToMainScreen();

  private:
    // From the button's tap until the dialog is shown again: a second tap while it fades would
    // pay the pack's reward twice.
    bool closing_ = false;
};

}  // namespace QuizView
