#pragma once
// What of a user record or a server reply may go to the log: everything but the values that
// identify the player (the device's identifier, names, e-mail address, picture, sign-in ids and
// tokens), which are replaced by Hidden. The log helps with what happened, not with who.
#include <string>
#include <string_view>

namespace QuizCore {

class LogPrivacy {
  public:
    LogPrivacy() = delete;

    static constexpr const char* Hidden = "(hidden)";

    // The JSON text with every non-empty identifying string replaced, at any depth, in its own
    // key order; text that is not JSON comes back unchanged.
    static std::string WithoutIdentifiers(std::string_view json);
};

}  // namespace QuizCore
