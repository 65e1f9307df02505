#pragma once
// The answer report and its queue file StoreData.json: PostScore holds one AnswerArray per answer
// given (answers of one pack are not merged), each holding its Answers. One header for the three
// because they only ever travel as one body.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

struct Answers {
    std::string question_id;
    std::string user_answer;  // the right answer, also for a skipped question
    std::string is_skip;      // "1" skipped, "0" answered
    std::string answered_on;  // timestamp text
    std::string is_attempt;   // "1" whenever the game fills it
};

struct AnswerArray {
    std::string package_id;
    std::vector<std::shared_ptr<Answers>> answer;
};

struct PostScore {
    // user_id is UserData::id read by the int rule; an id that is not a decimal integer throws
    // ReadError, so no report goes out under a wrong user.
    PostScore();

    int user_id;
    std::vector<std::shared_ptr<AnswerArray>> answer_array;
};

void to_json(nlohmann::ordered_json& json, const Answers& answers);
void to_json(nlohmann::ordered_json& json, const AnswerArray& answers);
void to_json(nlohmann::ordered_json& json, const PostScore& report);
