#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

class ContentUrls;
class Database;
class RequestInput;
class ServerDay;

// The quiz of the day: one question per server day, chosen the first time the day is asked for and
// kept, so a restart or a content reload never changes a day's question. Its answer pays the
// question's reward once per user and day.
class DailyQuiz {
  public:
    DailyQuiz(const ContentUrls& urls, const ServerDay& day);

    nlohmann::ordered_json Today(const RequestInput& input, Database& db) const;
    nlohmann::ordered_json Answer(const RequestInput& input, Database& db) const;

  private:
    // Today's question id, choosing it when the day is new; empty when there are no questions.
    std::string TodaysQuestion(Database& db) const;

    const ContentUrls& urls_;
    const ServerDay& day_;
};
