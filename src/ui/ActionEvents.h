#pragma once
// Two process-wide events that ask every screen listening to darken (fade in) or lighten (fade
// out) its dark overlay together, over the given seconds. Empty at start; screens add their
// handlers when they start, so an event raised before that reaches no one.
#include "platform/loop/Event.h"
#include "platform/loop/StaticState.h"

class ActionEvents {
  public:
    static Platform::Event<float> OnFadeInEvent;
    static Platform::Event<float> OnFadeOutEvent;

    static void FadeInEvent(float value);
    static void FadeOutEvent(float value);

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};
