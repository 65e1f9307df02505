#pragma once
// The checks every reply handler shares: the body is parsed as JSON, and only a ResultCode of 1
// (a JSON number or a digit string, blanks allowed) lets the payload be read. Faults throw
// QuizCore::ReadError, so run handlers inside QuizCore::RunReader.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

class ServerReply {
  public:
    using Json = nlohmann::json;

    ServerReply() = delete;

    static Json Parse(std::string_view text);
    // ResultCode read by the int rule equals 1. A missing or non-integer ResultCode is a fault.
    static bool IsSuccess(const Json& reply);
    // "Error : " followed by the reply's Message, the line most handlers log for a refusal.
    static std::string RefusalLine(const Json& reply);
    // The reply's Message, or "" when it has none: for handlers whose reply may leave it out.
    static std::string Reason(const Json& reply);

    // For the identity provider's replies, whose handlers answer a broken reply themselves
    // instead of logging a fault; neither throws. The reply when it is a JSON object holding a
    // ResultCode, else nothing.
    static std::optional<Json> TryParse(std::string_view text);
    // Its `data` object when ResultCode, by the same int rule, is 1; null for a refusal, a
    // ResultCode that is no integer, or no data object. Points into `reply`.
    static const Json* AcceptedData(const Json& reply);
};
