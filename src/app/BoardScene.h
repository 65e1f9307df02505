#pragma once
// The scene values of the game screen: its view with the header, the framed picture under its
// four reveal tiles, the slot and tile templates, the two slot rows in their vertical layout, the
// pool, the hint bar, and the three slot colours; and the play controller wired to it.
#include "app/UiPalette.h"
#include "platform/scene/Colour.h"
#include "platform/scene/Vec2.h"

namespace Platform {
class GameObject;
class Scene;
class SoundPlayer;
}  // namespace Platform
namespace QuizController {
class GameplayController;
}
namespace QuizView {
class GameSceneView;
class TutorialManager;
}  // namespace QuizView

namespace App {

class BoardScene {
  public:
    BoardScene() = delete;

    // The slot colours: free, fixed (preset, hint, solved word, right answer) and placed.
    static constexpr Platform::Colour SlotFree = Platform::Colour::Hex(0xFFFFFF, 0.62f);
    static constexpr Platform::Colour SlotFixed = Platform::Colour::Hex(0x5FD68F);
    static constexpr Platform::Colour SlotPlaced = Platform::Colour::Hex(0xFFD166);
    static constexpr Platform::Colour Letter = Platform::Colour::Hex(0x3B2E6E);
    static constexpr Platform::Colour TileFace = Platform::Colour::Hex(0xFFFDF9);
    static constexpr Platform::Colour TileShadow = Platform::Colour::Hex(0x5B4B9E, 0.45f);

    // A button that takes no tap: grey, its white caption then reads as switched off.
    static constexpr Platform::Colour DeadButtonFace = UiPalette::DeadFace;
    static constexpr Platform::Colour DeadButtonLip = Platform::Colour::Hex(0x55506B);

    // Cells are drawn at this size and scaled to the size the board gives them.
    static constexpr float CellBase = 120;
    // Each slot row is this tall, so that with the board's row spacing (-20 to -40) the rows keep
    // a gap of 12 to 32 units between their cells.
    static constexpr float RowHeight = 152;

    // Layout of the screen, in reference units from its centre.
    static constexpr float PictureY = 300;
    static constexpr float PictureSize = 920;
    static constexpr float RowsY = -340;
    static constexpr float PoolY = -640;
    static constexpr float BarY = -905;
    static constexpr float TipY = (RowsY - RowHeight / 2 + PoolY + CellBase / 2) / 2;
    // The tutorial's hand: its picture (assets/art/hand.png, the finger pointing up) is moved so
    // that the fingertip, near the top left of the picture, sits on the hand's point.
    static constexpr float HandSize = 240;
    static constexpr Platform::Vec2 HandTipOffset{HandSize * 32 / 256, -HandSize * 120 / 256};

    struct Parts {
        Platform::GameObject* view = nullptr;
        QuizView::GameSceneView* gameSceneView = nullptr;
        Platform::GameObject* pictureFrame = nullptr;
        // The header's button to the coin store: hidden until the scene has a store to open.
        Platform::GameObject* storeButton = nullptr;
    };

    // The game screen as the last child of `parent` (null: top level), drawn at camera `depth`.
    // Call inside a Scene::BuildScope.
    static Parts Build(Platform::Scene& scene, Platform::GameObject* parent, float depth);

    // The play controller on an object of its own, wired to the screen and the scene's input.
    static QuizController::GameplayController& BuildController(Platform::Scene& scene,
                                                               QuizView::GameSceneView& view);
};

}  // namespace App
