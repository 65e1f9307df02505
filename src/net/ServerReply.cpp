#include "net/ServerReply.h"

#include "core/JsonReader.h"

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
