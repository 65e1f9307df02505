/*
 * Covers a question's picture with tiles and takes them away again. Scale is what the player sees:
 * a tile at scale 1 covers, one at scale 0 is gone, and reveals holds the matching 0 or 1 for the
 * tap handler. SetRevealParts and SetQuizOfDayRevealParts rebuild that state from saved data,
 * RevealQuizPartz changes it on a tap, and RevealAllParts fades the tiles out. Both the setups and
 * a tap lower relvealCount and nothing here raises it, so it must be back at its starting value
 * before a setup runs.
 */
#include "board/GameSceneView.h"
#include "core/PrefKeys.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneTweens.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"

namespace QuizView {

using Platform::GameObject;
using QuizController::GameplayController;
using QuizCore::UserGameData;

void GameSceneView::SetRevealParts() {
    if (reveals.size() < static_cast<std::size_t>(RevealCount)) reveals.resize(5, 0);
    // RevealAllParts fades these same images to alpha 0, so the colour has to be put back;
    // otherwise a tile at full scale would still not cover the picture.
    const auto opaque = [](GameObject& tile) {
        if (auto* image = tile.GetComponent<Platform::Image>())
            image->colour = Platform::Colour::White();
    };
    // The tutorial starts with its tiles covered whatever reveal_part holds, and leaves
    // relvealCount alone.
    if (UserGameData::isTutorialStart) {
        for (std::size_t i = 0; i < revealParts.size() && i < static_cast<std::size_t>(RevealCount);
             ++i) {
            reveals[i] = 0;
            if (!revealParts[i]) continue;
            revealParts[i]->localScale = {1, 1, 1};
            opaque(*revealParts[i]);
        }
    } else if (currentQuestionData) {
        const std::vector<int>& parts = currentQuestionData->reveal_part;
        for (std::size_t i = 0; i < parts.size() && i < revealParts.size(); ++i) {
            if (!revealParts[i]) continue;
            // With reveal_part {0, 1, 0, 1, 0}, tiles 1 and 3 go to scale 0, their reveals entries
            // become 1 and relvealCount drops by 2, just as if they had been tapped now.
            if (parts[i] != 0) {
                reveals[i] = 1;
                revealParts[i]->localScale = {0, 0, 0};
                UserGameData::relvealCount -= 1;
            } else {
                revealParts[i]->localScale = {1, 1, 1};
                reveals[i] = 0;
            }
            opaque(*revealParts[i]);
        }
    }
    if (containerCanvasGroup) containerCanvasGroup->gameObject().localPosition = {0, 0, 0};
    ResetPictureImage();
    // A question saved with every slot fixed is judged as if its last letter had just been
    // placed; only now, with its reveal tiles counted, does a right answer pay what it is worth.
    if (PlayMode() == Mode::Pack && !isJudgedRight && GetQuestionSlot().empty()) CheckAnswer();
}

// The daily quiz keeps its uncovered tiles in Prefs, one key per tile index; reveal_part only
// limits how many tiles are looked at, its values are not read. currentQuestionData must be set
// before the call.
void GameSceneView::SetQuizOfDayRevealParts() {
    const std::vector<int>& parts = currentQuestionData->reveal_part;
    for (std::size_t i = 0; i < parts.size() && i < revealParts.size(); ++i) {
        GameObject* tile = revealParts[i];
        if (!tile) continue;
        if (Platform::Prefs::GetInt(QuizCore::PrefKeys::QuizRevealPart(static_cast<int>(i))) != 0) {
            tile->localScale = {0, 0, 0};
            UserGameData::relvealCount -= 1;
        } else {
            tile->localScale = {1, 1, 1};
        }
        if (auto* image = tile->GetComponent<Platform::Image>()) {
            image->colour = Platform::Colour::White();
        }
    }
}

void GameSceneView::RevealQuizPartz(int no) {
    // A bad index or an empty entry leaves before the count, the sound or the saved data is
    // touched.
    if (no < 0 || static_cast<std::size_t>(no) >= revealParts.size() ||
        !revealParts[static_cast<std::size_t>(no)]) {
        return;
    }
    const auto at = static_cast<std::size_t>(no);
    if (reveals.size() <= at) reveals.resize(5, 0);
    // The tile stays tappable while it shrinks; a second tap on it must not lower the coins again.
    if (reveals[at] == 1) return;
    Platform::SceneTweens::Scale(*revealParts[at], 0.0f, 0.45)
        .SetDelay(0.05)
        .SetEase(Platform::Ease::InOutCubic);
    if (AudioController::instance) AudioController::instance->TapBoxSound();
    UserGameData::relvealCount -= 1;
    // Marked at the tap and not when the tween ends 0.5 s later (0.05 delay plus 0.45), which is
    // what lets the check above catch a second tap.
    reveals[at] = 1;
    switch (PlayMode()) {
        case Mode::Pack:
            if (const auto question = PackQuestion()) {
                // A short reveal_part grows to hold the tile, so the taken tile is remembered.
                if (question->reveal_part.size() <= at) question->reveal_part.resize(at + 1, 0);
                // This is the field SetRevealParts reads when it sets up the board.
                question->reveal_part[at] = 1;
                WritePackQuestions("RevealQuizPartz");
            }
            break;
        case Mode::Tutorial:
            if (UserGameData::tutorialIndex == 0) {
                // Set before the check: from here on SetHandPositions points at the letter pool
                // instead of the picture, and CheckTutorialIndex unlocks the pool tile that comes
                // next.
                isTutorialRevel = true;
                CheckTutorialIndex();
            }
            break;
        case Mode::QuizOfTheDay:
            break;
    }
    if (AnalyticsController::instance) {
        AnalyticsController::instance->LogEventWithParameter(
            "Game_Play_Screen", {AnalyticsParameter("Reveal_Square", no)});
    }
}

void GameSceneView::ResetUI() {
    RevealAllParts();
}

// Fades only the alpha of each tile's own colour over one second. Scale, reveals and relvealCount
// stay as they are, so showing the whole picture does not count as tile use. Nothing happens
// during a transition.
void GameSceneView::RevealAllParts() {
    if (isTransition) return;
    for (GameObject* tile : revealParts) {
        if (!tile) continue;
        if (auto* image = tile->GetComponent<Platform::Image>()) {
            Platform::SceneTweens::ImageColour(*tile, image->colour.WithAlpha(0), 1.0)
                .SetEase(Platform::Ease::Linear);
        }
    }
}

}  // namespace QuizView
