#pragma once
// The rate screen: asks whether the player likes the game, then offers the store page or an
// e-mail to support. The pack list's rate button brings it on, and so does the player's score as
// it passes 50, 100, 150 and 200, once each.
#include "platform/loop/StaticState.h"
#include "ui/UIView.h"

namespace Platform {
class GameObject;
}
namespace UIToolkit::UI {
class UISegue;
}

class RateAppPopUp : public UIToolkit::UI::UIView {
  public:
    static RateAppPopUp* instance;
    // The mail a player who would change something writes to us.
    static constexpr const char* FeedbackSubject = "Marlowen feedback";
    static constexpr const char* FeedbackBody = "Hi Support,\r\nHere is what I would change:";

    // Scene values.
    UIToolkit::UI::UISegue* segueRateShow = nullptr;
    UIToolkit::UI::UISegue* segueRateDismiss = nullptr;
    Platform::GameObject* ratePopup = nullptr;
    Platform::GameObject* rateShowPopup = nullptr;
    Platform::GameObject* emailPopUp = nullptr;

    void ViewCreated() override;
    void OnDestroy() override;
    void ViewWillAppear(UIToolkit::UI::UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;

    void ShowPopup();
    // The rate screen at the lowest score threshold not yet offered that the score has reached;
    // at most one offer a call.
    void CheckScoreForPopUp();
    void RatePopUpYesClickEvent();
    void RatePopUpNoClickEvent();
    void OnRateAppClickEvent();
    void OnEmailClickEvent();
    void PopUpDisableClick();

  private:
    void Offer(const char* key);
    static void Reset();
    static const Platform::StaticState::Reset registered;
};
