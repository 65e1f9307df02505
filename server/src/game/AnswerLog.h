#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Database;
class RequestInput;
class ServerDay;

// The answer report: one stored row per user and question, however often the game resends its
// queue, and each new row advances that pack's progress (and completes the pack at its last).
//
// A report is read and checked against the content on the thread that received it, and only
// what needs the user's own rows runs in the (shared, serial) write transaction: the questions
// and packs are fixed once the content is loaded, so they are kept here rather than looked up per
// answer.
class AnswerLog {
  public:
    static constexpr std::size_t MaxAnswersPerReport = 5000;

    // One report as read, before the store is touched.
    struct Report {
        struct Answer {
            std::string questionId;
            std::string answeredOn;
            bool skip = false;
            // False for a question taken out of the catalogue while the answer waited in the
            // game's queue: it no longer counts, and is no fault.
            bool counts = true;
        };
        struct Group {
            std::string packId;
            // Answers the group held, readable or not.
            std::size_t size = 0;
            bool starter = false;
            std::int64_t total = 0;
            // Why the whole group is skipped (an unreadable group, an unknown pack), or empty.
            std::string refusal;
            std::vector<Answer> answers;
            // Why each of the answers not in `answers` is skipped.
            std::vector<std::string> skipped;
        };
        std::int64_t userId = 0;
        std::vector<Group> groups;
        // Set for a report that holds too many answers: it is refused whole.
        std::string refusal;
    };

    // Reads the questions and packs of the store's content.
    AnswerLog(Database& db, const ServerDay& day);

    // Throws InputError for a body that holds no readable queue.
    Report Read(const RequestInput& input) const;
    // Runs inside the report's write transaction; returns the reply's JSON text. Throws
    // InputError for an unknown user or a refused report.
    std::string Store(const Report& report, Database& db) const;

  private:
    struct Question {
        std::string packId;
        std::string answer;
        bool active = false;
    };
    struct Pack {
        bool starter = false;
        std::int64_t total = 0;
    };

    // Stores the group's answers; returns how many were new.
    int StoreGroup(Database& db, std::int64_t userId, const Report::Group& group) const;

    const ServerDay& day_;
    std::unordered_map<std::string, Question> questions_;
    std::unordered_map<std::string, Pack> packs_;
};
