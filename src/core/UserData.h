#pragma once
// The signed-in user, process-wide. Mirrors UserStoreData, which is how it is saved (user.json).
// Initial values: id "0", coins 0, score 0, the texts empty, no packs.
#include <string>

#include "core/PackageData.h"
#include "platform/loop/StaticState.h"

namespace QuizCore {

class UserData {
  public:
    UserData() = delete;

    static std::string id;
    static std::string name;
    static std::string identity_id;
    static int coins;
    static std::string email;
    static std::string first_name;
    static std::string last_name;
    static std::string username;
    static std::string phone;
    static std::string profile_picture;
    static std::string registered_date;
    static int score;
    static PackageList your_packages;

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizCore
