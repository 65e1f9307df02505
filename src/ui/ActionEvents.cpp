/*
 * Passes each fade request straight on to the handlers subscribed at that moment.
 */
#include "ui/ActionEvents.h"

#include "platform/loop/StaticState.h"

Platform::Event<float> ActionEvents::OnFadeInEvent;
Platform::Event<float> ActionEvents::OnFadeOutEvent;

const Platform::StaticState::Reset ActionEvents::registered{&ActionEvents::Reset};

// The events are static, so without this their handlers would outlast a reset.
void ActionEvents::Reset() {
    OnFadeInEvent.Clear();
    OnFadeOutEvent.Clear();
}

void ActionEvents::FadeInEvent(float value) {
    OnFadeInEvent.Invoke(value);
}

void ActionEvents::FadeOutEvent(float value) {
    OnFadeOutEvent.Invoke(value);
}
