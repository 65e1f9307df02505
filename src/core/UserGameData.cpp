/*
 * Defines the state of the current play and gives it its starting values through Reset, which runs
 * at program start and is also registered with StaticState.
 */
#include "core/UserGameData.h"

#include "platform/StaticState.h"

namespace QuizCore {

std::shared_ptr<PackageData> UserGameData::currentPackage;
std::string UserGameData::hintCoinValue;
bool UserGameData::isQuizOfDayPlay;
int UserGameData::currentQuestionIndex;
int UserGameData::relvealCount;
bool UserGameData::isTutorialStart;
int UserGameData::tutorialIndex;
int UserGameData::totalWinReward;

// Defined after the fields, so they are constructed before Reset assigns to them.
const bool UserGameData::registered =
    (Reset(), Platform::StaticState::Register(&UserGameData::Reset));

void UserGameData::Reset() {
    currentPackage.reset();
    hintCoinValue = "10";
    isQuizOfDayPlay = false;
    currentQuestionIndex = 0;
    relvealCount = 0;
    isTutorialStart = false;
    tutorialIndex = 0;
    totalWinReward = 0;
}

}  // namespace QuizCore
