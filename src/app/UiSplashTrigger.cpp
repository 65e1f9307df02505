/*
 * Start schedules a delayed call that reads view only when it fires.
 */
#include "app/UiSplashTrigger.h"

#include "platform/loop/Loop.h"
#include "ui/LoadingView.h"

namespace App {

void UiSplashTrigger::Start() {
    Platform::Invoke(this, "LoadQuizPacks", delay, [this] {
        if (view) view->LoadQuizPacks();
    });
}

}  // namespace App
