#pragma once
// The quiz of the day, process-wide: the question of the last successful fetch (none before) and
// every question fetched so far, in fetch order.
#include <memory>

#include "core/QuestionData.h"
#include "platform/loop/StaticState.h"

namespace QuizCore {

class QuizOfTheDay {
  public:
    QuizOfTheDay() = delete;

    static std::shared_ptr<QuestionData> todayQuiz;  // null until fetched
    static QuestionList packageQuestionList;

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizCore
