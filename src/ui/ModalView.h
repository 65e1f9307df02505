#pragma once
// The one dialog of the game: a message with an action button and, when it has a title, a cancel
// button, over a dark overlay. A second DisplayModalView while it is open rewrites the labels and
// the action and presents it again; one while it is closing (an action that opens the next
// message, a message that arrives during the fade-out) stops the closing, so the new message
// stays shown.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/loop/StaticState.h"
#include "ui/UIView.h"

namespace Platform {
class Image;
class Text;
}  // namespace Platform

namespace UIToolkit::UI {
class UISegue;
}

namespace QuizView {

class ModalView : public UIToolkit::UI::UIView {
  public:
    static ModalView* instance;
    // The tap sound of the dialog's buttons; the app points it at the audio controller (this
    // layer cannot see it). Unset: the buttons are silent.
    static std::function<void()> tapSound;
    // The dialog's texts in the player's language; the app points it at the game's translations
    // (this layer cannot see them). Unset: the texts show as given.
    static std::function<std::string(std::string_view)> words;

    Platform::Text* txtDescription = nullptr;
    Platform::Text* txtAction = nullptr;
    Platform::Text* txtCancel = nullptr;  // its parent object is the cancel button
    UIToolkit::UI::UISegue* segueModalViewPerform = nullptr;
    UIToolkit::UI::UISegue* segueModalViewDismiss = nullptr;
    Platform::Image* blackImgObj = nullptr;
    // Kept after it runs; the next DisplayModalView replaces it.
    std::function<void()> action;

    // An empty cancelTitle gives a one-button dialog.
    void DisplayModalView(const std::string& description, const std::string& actionTitle,
                          const std::string& cancelTitle, std::function<void()> action);
    void ActionClickEvent();
    void CancelClickEvent();
    void BlackFadeIn();
    void BlackFadeOut();

    void ViewCreated() override;
    void ViewWillAppear(UIToolkit::UI::UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;
    void ViewDisappeared() override;
    void OnDestroy() override;
    void RemapReferences(const Platform::CloneMap& map) override;

  private:
    std::uint64_t openings_ = 0;  // DisplayModalView calls so far

    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizView
