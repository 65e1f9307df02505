#pragma once
// Keeps the drawing of a slot or tile in step with its cell: the grid sizes the cell, and this
// scales the cell's body (face, shadow and letter, drawn at `baseSize`) to match, so the letter
// shrinks with the cell instead of overflowing it.
#include "platform/scene/Behaviour.h"

namespace App {

class BoardCellFit : public Platform::Behaviour {
  public:
    float baseSize = 120;

    void Update() override;
    // The scale the body takes for its cell; 1 without a parent.
    void Fit();
};

}  // namespace App
