/*
 * Accepts input only from the end of its appearance until it starts to leave, and moves on through
 * a segue.
 */
#include "ui/LoadingView.h"

#include "platform/scene/CloneMap.h"
#include "ui/UISegue.h"

namespace UIToolkit::UI {

// With no segue set this does nothing, and the loading screen stays.
void LoadingView::LoadQuizPacks() {
    if (segueQuizPacks) segueQuizPacks->Perform();
}

void LoadingView::ViewWillAppear(UIView* sourceView) {
    (void)sourceView;
}

void LoadingView::ViewAppeared() {
    SetInputActive(true);
}

void LoadingView::ViewWillDissappear() {
    SetInputActive(false);
}

void LoadingView::ViewDisappeared() {}

void LoadingView::RemapReferences(const Platform::CloneMap& map) {
    segueQuizPacks = map(segueQuizPacks);
}

}  // namespace UIToolkit::UI
