#pragma once
// The loading screen, the storyboard's natural initial view. What makes it move on (a timer, the
// catalogue arriving) is set with the scene; it only knows the segue to the pack list.
#include "ui/UIView.h"

namespace UIToolkit::UI {

class UISegue;

class LoadingView : public UIView {
  public:
    UISegue* segueQuizPacks = nullptr;

    void LoadQuizPacks();

    void ViewWillAppear(UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;
    void ViewDisappeared() override;
    void RemapReferences(const Platform::CloneMap& map) override;
};

}  // namespace UIToolkit::UI
