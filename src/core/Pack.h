#pragma once
// Pack and its Questions: declared with the records but neither created nor read by the game
// (PackageData and QuestionData are what play uses). One header because a Questions exists only
// inside a Pack. No JSON form.
#include <memory>
#include <string>
#include <vector>

namespace QuizCore {

struct Questions {
    std::string id;
    std::string question;
    std::string image;
    std::string rightAnswer;
    std::string options;
    int reward = 0;
};

struct Pack {
    std::string id;
    std::string name;
    std::string descriptions;
    std::string thumbnail;
    int price = 0;
    bool isLock = false;
    int questionsCounter = 0;
    std::vector<std::shared_ptr<Questions>> questions;
};

}  // namespace QuizCore
