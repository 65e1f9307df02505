/*
 * Defines the shared question list and registers its Reset, which also runs once during static
 * initialisation, after the list is constructed.
 */
#include "core/PackageQuestion.h"

#include "platform/StaticState.h"

namespace QuizCore {

QuestionList PackageQuestion::packageQuestionList;

const bool PackageQuestion::registered =
    (Reset(), Platform::StaticState::Register(&PackageQuestion::Reset));

void PackageQuestion::Reset() {
    packageQuestionList.clear();
}

}  // namespace QuizCore
