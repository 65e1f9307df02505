#include "AnswerLog.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Accounts.h"
#include "Database.h"
#include "InputError.h"
#include "RequestInput.h"
#include "ServerDay.h"

AnswerLog::AnswerLog(const ServerDay& day) : day_(day) {}

namespace {

// The checks of one answer against the stored content. Returns false for a question taken out of
// the catalogue while the answer waited in the game's queue: it no longer counts, and is no fault.
bool IsCountable(Database& db, const std::string& packId, const std::string& questionId,
                 const std::string& userAnswer) {
    auto question = db.Prepare("SELECT pack_id, answer, active FROM questions WHERE id = ?1");
    question.Bind(1, questionId);
    if (!question.Step()) throw InputError("unknown question " + questionId);
    if (question.Int(2) == 0) return false;
    if (question.Text(0) != packId) {
        throw InputError("question " + questionId + " is not in package " + packId);
    }
    // The game reports a solved or a skipped question with its right answer; any other text did
    // not come from a solved board.
    if (question.Text(1) != userAnswer) {
        throw InputError("user_answer is not the answer of question " + questionId);
    }
    return true;
}

void RequireUnlocked(Database& db, std::int64_t userId, const std::string& packId) {
    auto pack = db.Prepare(R"sql(
        SELECT p.starter <> 0 OR EXISTS (
            SELECT 1 FROM user_packs up WHERE up.user_id = ?2 AND up.pack_id = p.id)
        FROM packs p WHERE p.id = ?1)sql");
    pack.Bind(1, packId).Bind(2, userId);
    if (!pack.Step()) throw InputError("unknown package " + packId);
    if (pack.Int(0) == 0) {
        throw InputError("package " + packId + " is not unlocked for user " +
                         std::to_string(userId));
    }
}

void LogSkipped(std::int64_t userId, const std::string& why) {
    std::fprintf(stderr, "store_user_answer: user %lld: skipped: %s\n",
                 static_cast<long long>(userId), why.c_str());
}

}  // namespace

// Only what a resend could mend (an unknown user, a failed store) or a body that holds no
// readable queue refuses the whole report. A single answer the server refuses is skipped and
// logged: it would refuse it again on every resend, and it must not hold back the rest.
nlohmann::ordered_json AnswerLog::Store(const RequestInput& input, Database& db) const {
    const auto userId = input.UserId();
    const auto groups = input.Objects("answer_array", 0, MaxAnswersPerReport);
    // Holding the user keeps the same queue posted to two servers at once from counting twice in
    // the pack's progress, and a merge of this guest from missing what is stored here.
    Accounts::LockUser(db, userId);

    std::size_t total = 0;
    int stored = 0;
    int skipped = 0;
    int already = 0;
    for (const auto& group : groups) {
        std::vector<RequestInput> answers;
        std::string packId;
        try {
            answers = group.Objects("answer", 0, MaxAnswersPerReport);
            total += answers.size();
            if (total > MaxAnswersPerReport) {
                throw std::length_error("a report may hold at most " +
                                        std::to_string(MaxAnswersPerReport) + " answers");
            }
            packId = group.Id("package_id");
            RequireUnlocked(db, userId, packId);
        } catch (const InputError& e) {
            LogSkipped(userId, e.what());
            skipped += std::max<int>(1, static_cast<int>(answers.size()));
            continue;
        } catch (const std::length_error& e) {
            throw InputError(e.what());
        }
        for (const auto& answer : answers) {
            try {
                const auto questionId = answer.Id("question_id");
                const auto userAnswer = answer.Text("user_answer", 64);
                const bool skip = answer.Flag("is_skip");
                const auto answeredOn = answer.Timestamp("answered_on");
                answer.Flag("is_attempt");
                const bool isNew = IsCountable(db, packId, questionId, userAnswer) &&
                                   Record(db, userId, packId, questionId, skip, answeredOn);
                ++(isNew ? stored : already);
            } catch (const InputError& e) {
                LogSkipped(userId, e.what());
                ++skipped;
            }
        }
    }

    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Answers stored";
    reply["stored"] = stored;
    reply["already_stored"] = already;
    reply["skipped"] = skipped;
    return reply;
}

bool AnswerLog::Record(Database& db, std::int64_t userId, const std::string& packId,
                       const std::string& questionId, bool skipped,
                       const std::string& answeredOn) const {
    db.Prepare(R"sql(
        INSERT OR IGNORE INTO answers (user_id, question_id, pack_id, is_skip, answered_on,
                                       received_at)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql")
        .Bind(1, userId)
        .Bind(2, questionId)
        .Bind(3, packId)
        .Bind(4, std::int64_t{skipped})
        .Bind(5, answeredOn)
        .Bind(6, day_.Now())
        .Run();
    if (db.Changes() == 0) return false;

    db.Prepare(R"sql(
        INSERT INTO user_packs (user_id, pack_id, answered, unlocked_on, last_activity)
        VALUES (?1, ?2, 1, ?3,
                (SELECT COALESCE(MAX(last_activity), 0) + 1 FROM user_packs WHERE user_id = ?1))
        ON CONFLICT (user_id, pack_id) DO UPDATE SET
            answered = user_packs.answered + 1, last_activity = excluded.last_activity)sql")
        .Bind(1, userId)
        .Bind(2, packId)
        .Bind(3, answeredOn)
        .Run();
    db.Prepare(R"sql(
        UPDATE user_packs SET completed_seq = (
            SELECT COALESCE(MAX(completed_seq), 0) + 1 FROM user_packs WHERE user_id = ?1)
        WHERE user_id = ?1 AND pack_id = ?2 AND completed_seq IS NULL
          AND answered >= (SELECT total_question FROM packs WHERE id = ?2))sql")
        .Bind(1, userId)
        .Bind(2, packId)
        .Run();
    return true;
}
