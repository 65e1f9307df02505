#include "core/PackageQuestion.h"

#include "platform/loop/StaticState.h"

namespace QuizCore {

QuestionList PackageQuestion::packageQuestionList;

const Platform::StaticState::Reset PackageQuestion::registered{
    &PackageQuestion::Reset, Platform::StaticState::Start::ByReset};

void PackageQuestion::Reset() {
    packageQuestionList.clear();
}

}  // namespace QuizCore
