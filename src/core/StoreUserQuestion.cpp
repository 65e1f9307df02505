/*
 * Holds the queue of unsent answers, empties it at program start and registers Reset with
 * StaticState.
 */
#include "core/StoreUserQuestion.h"

#include "platform/StaticState.h"

std::vector<std::shared_ptr<AnswerArray>> StoreUserQuestion::storeAnswerArray;

const bool StoreUserQuestion::registered =
    (Reset(), Platform::StaticState::Register(&StoreUserQuestion::Reset));

void StoreUserQuestion::Reset() {
    storeAnswerArray.clear();
}
