/*
 * Keeps the social profile as process-wide texts that Reset returns to their starting values; the
 * constant type is not part of it.
 */
#include "core/UserSocialData.h"

#include "platform/loop/StaticState.h"

namespace QuizCore {

std::string UserSocialData::socialID;
std::string UserSocialData::userName;
std::string UserSocialData::email;
std::string UserSocialData::profilePic;
const std::string UserSocialData::type = "android";

const Platform::StaticState::Reset UserSocialData::registered{
    &UserSocialData::Reset, Platform::StaticState::Start::ByReset};

void UserSocialData::Reset() {
    socialID = "10";
    userName.clear();
    email.clear();
    profilePic.clear();
}

}  // namespace QuizCore
