/*
 * Defines the fetched question and the fetch history, and registers one Reset for both.
 */
#include "core/QuizOfTheDay.h"

#include "platform/StaticState.h"

namespace QuizCore {

std::shared_ptr<QuestionData> QuizOfTheDay::todayQuiz;
QuestionList QuizOfTheDay::packageQuestionList;

const bool QuizOfTheDay::registered =
    (Reset(), Platform::StaticState::Register(&QuizOfTheDay::Reset));

void QuizOfTheDay::Reset() {
    // Drops only this reference; the record lives on while another shared_ptr holds it.
    todayQuiz.reset();
    packageQuestionList.clear();
}

}  // namespace QuizCore
