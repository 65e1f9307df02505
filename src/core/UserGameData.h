#pragma once
// The state of the current play, process-wide. Initial values: no current pack, hint cost "10",
// the flags false, the counters 0.
#include <memory>
#include <string>

#include "core/PackageData.h"
#include "platform/loop/StaticState.h"

namespace QuizCore {

class UserGameData {
  public:
    UserGameData() = delete;

    static std::shared_ptr<PackageData> currentPackage;  // the very record of its catalogue list
    static std::string hintCoinValue;                    // coins per hint, decimal digits
    static bool isQuizOfDayPlay;
    static int currentQuestionIndex;
    static int relvealCount;
    static bool isTutorialStart;
    static int tutorialIndex;
    static int totalWinReward;

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizCore
