#pragma once
// The questions of the pack being played, process-wide, in play order; starts empty. The current
// question is the entry at UserGameData::currentPackage->total_attemping.
#include "core/QuestionData.h"
#include "platform/loop/StaticState.h"

namespace QuizCore {

class PackageQuestion {
  public:
    PackageQuestion() = delete;

    static QuestionList packageQuestionList;

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizCore
