#pragma once
// The profile from a social sign-in, process-wide, sent by the social login post. Initial values:
// socialID "10", the other texts empty. profilePic is the deployment's default profile picture
// address, a setting: app/ fills it when it reads the settings, since core knows no settings.
#include <string>

#include "platform/loop/StaticState.h"

namespace QuizCore {

class UserSocialData {
  public:
    UserSocialData() = delete;

    static std::string socialID;
    static std::string userName;
    static std::string email;
    static std::string profilePic;
    static const std::string type;  // "android", also sent as the registration's device_type

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizCore
