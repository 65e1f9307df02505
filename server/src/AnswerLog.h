#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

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
    // Stores one answer unless the user's row for that question exists; true when it was new.
    bool Record(Database& db, std::int64_t userId, const std::string& packId,
                const std::string& questionId, bool skipped, const std::string& answeredOn) const;

    const ServerDay& day_;
};
