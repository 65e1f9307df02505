/*
 * Sorts server replies into accepted, refused and broken ones. Parse, IsSuccess and RefusalLine
 * let a fault in the reply throw to the caller's reader, while TryParse and AcceptedData, used one
 * after the other, turn it into an empty result.
 */
#include "net/ServerReply.h"

#include "core/JsonReader.h"
#include "core/ReadError.h"

ServerReply::Json ServerReply::Parse(std::string_view text) {
    return QuizCore::JsonReader::Parse(text);
}

bool ServerReply::IsSuccess(const Json& reply) {
    return QuizCore::JsonReader::ResultCode(reply) == 1;
}

std::string ServerReply::RefusalLine(const Json& reply) {
    return "Error : " + QuizCore::JsonReader::Message(reply);
}

std::string ServerReply::Reason(const Json& reply) {
    return QuizCore::JsonReader::OptionalText(reply, "Message");
}

std::optional<ServerReply::Json> ServerReply::TryParse(std::string_view text) {
    // With exceptions switched off, a broken body gives a discarded value, which is no object and
    // so fails the test below.
    auto reply = Json::parse(text, nullptr, false);
    if (!reply.is_object() || !reply.contains("ResultCode")) return std::nullopt;
    return reply;
}

const ServerReply::Json* ServerReply::AcceptedData(const Json& reply) {
    try {
        if (!IsSuccess(reply)) return nullptr;
    } catch (const QuizCore::ReadError&) {
        return nullptr;
    }
    const auto it = reply.find("data");
    return it != reply.end() && it->is_object() ? &*it : nullptr;
}
