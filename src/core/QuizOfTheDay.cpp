#include "core/QuizOfTheDay.h"

#include "platform/loop/StaticState.h"

namespace QuizCore {

std::shared_ptr<QuestionData> QuizOfTheDay::todayQuiz;
QuestionList QuizOfTheDay::packageQuestionList;

const Platform::StaticState::Reset QuizOfTheDay::registered{&QuizOfTheDay::Reset,
                                                            Platform::StaticState::Start::ByReset};

void QuizOfTheDay::Reset() {
    // Drops only this reference; the record lives on while another shared_ptr holds it.
    todayQuiz.reset();
    packageQuestionList.clear();
}

}  // namespace QuizCore
