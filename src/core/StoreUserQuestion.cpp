/*
 * Holds the queue of undelivered answers and registers its clearing with StaticState, so a reset
 * empties it.
 */
#include "core/StoreUserQuestion.h"

#include "platform/loop/StaticState.h"

std::vector<std::shared_ptr<AnswerArray>> StoreUserQuestion::storeAnswerArray;

const Platform::StaticState::Reset StoreUserQuestion::registered{
    &StoreUserQuestion::Reset, Platform::StaticState::Start::ByReset};

void StoreUserQuestion::Reset() {
    storeAnswerArray.clear();
}
