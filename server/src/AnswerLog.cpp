#include "AnswerLog.h"

#include <string>

#include "Accounts.h"
#include "Database.h"
#include "InputError.h"
#include "RequestInput.h"
#include "ServerDay.h"

AnswerLog::AnswerLog(const ServerDay& day) : day_(day) {}

nlohmann::ordered_json AnswerLog::Store(const RequestInput& input, Database& db) const {
    const auto userId = input.UserId();
    const auto groups = input.Objects("answer_array", 0, MaxAnswersPerReport);
    Accounts::RequireUser(db, userId);

    std::size_t total = 0;
    int stored = 0;
    for (const auto& group : groups) {
        const auto packId = group.Id("package_id");
        const auto answers = group.Objects("answer", 0, MaxAnswersPerReport);
        total += answers.size();
        if (total > MaxAnswersPerReport) {
            throw InputError("a report may hold at most " + std::to_string(MaxAnswersPerReport) +
                             " answers");
        }
        {
            auto pack = db.Prepare(R"sql(
                SELECT p.starter OR EXISTS (
                    SELECT 1 FROM user_packs up WHERE up.user_id = ?2 AND up.pack_id = p.id)
                FROM packs p WHERE p.id = ?1)sql");
            pack.Bind(1, packId).Bind(2, userId);
            if (!pack.Step()) throw InputError("unknown package " + packId);
            if (pack.Int(0) == 0) {
                throw InputError("package " + packId + " is not unlocked for user " +
                                 std::to_string(userId));
            }
        }
        for (const auto& answer : answers) {
            const auto questionId = answer.Id("question_id");
            const auto userAnswer = answer.Text("user_answer", 64);
            const bool skipped = answer.Flag("is_skip");
            const auto answeredOn = answer.Timestamp("answered_on");
            answer.Flag("is_attempt");

            {
                auto question =
                    db.Prepare("SELECT pack_id, answer, active FROM questions WHERE id = ?1");
                question.Bind(1, questionId);
                if (!question.Step()) throw InputError("unknown question " + questionId);
                // A question taken out of the catalogue while the answer waited in the game's
                // queue no longer counts, but must not cost the rest of the queue.
                if (question.Int(2) == 0) continue;
                if (question.Text(0) != packId) {
                    throw InputError("question " + questionId + " is not in package " + packId);
                }
                // The game reports a solved or a skipped question with its right answer; any other
                // text did not come from a solved board.
                if (question.Text(1) != userAnswer) {
                    throw InputError("user_answer is not the answer of question " + questionId);
                }
            }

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
            if (db.Changes() == 0) continue;
            ++stored;

            db.Prepare(R"sql(
                INSERT INTO user_packs (user_id, pack_id, answered, unlocked_on, last_activity)
                VALUES (?1, ?2, 1, ?3,
                        (SELECT COALESCE(MAX(last_activity), 0) + 1 FROM user_packs
                         WHERE user_id = ?1))
                ON CONFLICT (user_id, pack_id) DO UPDATE SET
                    answered = answered + 1, last_activity = excluded.last_activity)sql")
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
        }
    }

    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Answers stored";
    reply["stored"] = stored;
    reply["already_stored"] = static_cast<std::int64_t>(total) - stored;
    return reply;
}
