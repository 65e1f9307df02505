/*
 * Walks from an object to its top-level ancestor, folding the enabled groups into one alpha or one
 * yes/no answer.
 */
#include "platform/scene/CanvasGroup.h"

#include "platform/scene/GameObject.h"

namespace Platform {

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* o = &object; o; o = o->parent()) {
        // Nested groups compound: 0.5 inside 0.5 gives 0.25.
        if (auto* g = static_cast<CanvasGroup*>(o->builtIn(ComponentKind::CanvasGroup));
            g && g->enabled)
            alpha *= g->alpha;
    }
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent()) {
        auto* g = static_cast<CanvasGroup*>(o->builtIn(ComponentKind::CanvasGroup));
        // One inert group decides; groups nearer the object cannot override it.
        if (g && g->enabled && !g->interactable) return false;
    }
    return true;
}

}  // namespace Platform
