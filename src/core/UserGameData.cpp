/*
 * Defines the process-wide state of the current play, with its starting values set in Reset, which
 * is registered with StaticState.
 */
#include "core/UserGameData.h"

#include "platform/loop/StaticState.h"

namespace QuizCore {

std::shared_ptr<PackageData> UserGameData::currentPackage;
std::string UserGameData::hintCoinValue;
bool UserGameData::isQuizOfDayPlay;
int UserGameData::currentQuestionIndex;
int UserGameData::relvealCount;
bool UserGameData::isTutorialStart;
int UserGameData::tutorialIndex;
int UserGameData::totalWinReward;

const Platform::StaticState::Reset UserGameData::registered{&UserGameData::Reset,
                                                            Platform::StaticState::Start::ByReset};

void UserGameData::Reset() {
    // Drops only this reference; the pack lives on while a catalogue list holds it.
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
