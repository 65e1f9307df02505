/*
 * Rescales a body by its parent cell's width on each Update: a cell 90 wide over 120 gives 0.75.
 */
#include "app/BoardCellFit.h"

#include "platform/scene/GameObject.h"

namespace App {

void BoardCellFit::Update() {
    Fit();
}

void BoardCellFit::Fit() {
    Platform::GameObject* cell = gameObject().parent();
    if (!cell || baseSize <= 0) return;
    const float scale = cell->size.x / baseSize;
    gameObject().localScale = {scale, scale, 1};
}

}  // namespace App
