#pragma once
// One picture question together with the board's play state of it (slots, pool, reveal tiles),
// so an interrupted question resumes as it was left. Held through shared_ptr: the board edits the
// entry of PackageQuestion::packageQuestionList in place before the list is saved.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace QuizCore {

struct QuestionData {
    std::string question_id;
    std::string package_id;  // never filled by a reader; written as ""
    std::string question_image;
    std::string question_image_name;
    std::string answer;  // words separated by single blanks
    std::string level;   // the quiz of the day's reward in coins (from "reward_point")
    std::string level_name;
    std::vector<std::string> sequence;        // per answer slot: its letter, "" when empty
    std::vector<std::string> correct_answer;  // per answer slot: the letter that belongs there
    std::vector<std::string>
        randomize_character;                // the pool in tile order; "?" = removed by a hint
    std::vector<int> reveal_part;           // per reveal tile: 1 removed, 0 covering
    std::vector<std::string> sequence_fit;  // per slot: digits = not fixed, else fixed letter
    // Per slot: the letter the player placed there and may still give back, "" for none. Kept
    // apart from `sequence`, whose letters come back fixed; empty when no letter is placed, and
    // absent from files written before it existed.
    std::vector<std::string> sequence_placed;
};

using QuestionList = std::vector<std::shared_ptr<QuestionData>>;

void to_json(nlohmann::ordered_json& json, const QuestionData& question);

}  // namespace QuizCore
