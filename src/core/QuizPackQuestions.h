#pragma once
// The envelope of a pack's question file: its questions with their board state, and the hint
// cost at the moment the envelope was made.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "core/QuestionData.h"
#include "core/UserGameData.h"

struct QuizPackQuestions {
    std::string ResultCode = "1";
    std::string Message = "Packages list";
    std::string hint_coin = QuizCore::UserGameData::hintCoinValue;  // not read back
    QuizCore::QuestionList questions;
};

void to_json(nlohmann::ordered_json& json, const QuizPackQuestions& file);
