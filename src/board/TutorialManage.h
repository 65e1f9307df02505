#pragma once
// One question of the first-run tutorial: its picture and its board.
#include <memory>

#include "core/QuestionData.h"
#include "platform/render/Picture.h"

namespace QuizView {

struct TutorialManage {
    Platform::Picture questionSprite;
    std::shared_ptr<QuizCore::QuestionData> questionData;
};

}  // namespace QuizView
