#pragma once
// User and its UserPack entries: declared with the records but neither created nor read by the
// game (UserData and UserStoreData are what it uses). One header because a UserPack exists only
// inside a User. No JSON form.
#include <memory>
#include <string>
#include <vector>

namespace QuizCore {

struct UserPack {
    std::string id;
    std::string progress;
    std::string lastQuestionId;
};

struct User {
    std::string Id;
    std::string Name;
    int Score = 0;
    std::string LastUserPack;
    std::vector<std::shared_ptr<UserPack>> userPacks;
};

}  // namespace QuizCore
