#pragma once
// The answers that did not reach the server, process-wide, one AnswerArray per answer in the
// order given; starts empty. Its file image is StoreData.json.
#include <memory>
#include <vector>

#include "core/PostScore.h"
#include "platform/loop/StaticState.h"

class StoreUserQuestion {
  public:
    StoreUserQuestion() = delete;

    static std::vector<std::shared_ptr<AnswerArray>> storeAnswerArray;

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};
