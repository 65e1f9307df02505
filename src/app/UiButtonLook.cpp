/*
 * Update polls the button and recolours its images; without a button the colours stay as they
 * were.
 */
#include "app/UiButtonLook.h"

#include "platform/scene/Button.h"
#include "platform/scene/Image.h"

namespace App {

void UiButtonLook::Update() {
    if (!button) return;
    const bool live = button->IsInteractable();
    for (const Part& part : parts) {
        if (part.image) part.image->colour = live ? part.live : part.dead;
    }
}

}  // namespace App
