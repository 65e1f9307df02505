#pragma once
// A push message as the messaging service hands it over.
#include <map>
#include <string>

struct PushMessage {
    std::string from;  // the sender
    std::string title;
    std::string body;
    std::map<std::string, std::string> data;
};
