#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

class Database;
class RequestInput;
class ServerDay;

// The answer report: one stored row per user and question, however often the game resends its
// queue, and each new row advances that pack's progress (and completes the pack at its last).
class AnswerLog {
  public:
    static constexpr std::size_t MaxAnswersPerReport = 5000;

    explicit AnswerLog(const ServerDay& day);

    nlohmann::ordered_json Store(const RequestInput& input, Database& db) const;

  private:
    const ServerDay& day_;
};
