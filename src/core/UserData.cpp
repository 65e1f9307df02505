#include "core/UserData.h"

#include "platform/loop/StaticState.h"

namespace QuizCore {

std::string UserData::id;
std::string UserData::name;
std::string UserData::identity_id;
int UserData::coins;
std::string UserData::email;
std::string UserData::first_name;
std::string UserData::last_name;
std::string UserData::username;
std::string UserData::phone;
std::string UserData::profile_picture;
std::string UserData::registered_date;
int UserData::score;
PackageList UserData::your_packages;

// The initial values live in Reset only, so program start and the test fixture cannot disagree.
const Platform::StaticState::Reset UserData::registered{&UserData::Reset,
                                                        Platform::StaticState::Start::ByReset};

void UserData::Reset() {
    // Not `id = "0"`: g++ 12 at -O3 warns (-Wrestrict, a false positive) on assigning a
    // one-letter literal; moving a temporary in takes another path.
    id = std::string("0");
    name.clear();
    identity_id.clear();
    coins = 0;
    email.clear();
    first_name.clear();
    last_name.clear();
    username.clear();
    phone.clear();
    profile_picture.clear();
    registered_date.clear();
    score = 0;
    your_packages.clear();
}

}  // namespace QuizCore
