/*
 * Turns a posted queue of answers into rows of the answers table and progress in user_packs. The
 * constructor copies the questions and packs into maps that stay unchanged afterwards. Read checks
 * a body against those maps and collects refusals as text, so one bad answer or group leaves its
 * neighbours intact. Store then runs inside a write transaction: it locks the user, checks that
 * the pack is open to them, hands accepted groups to StoreGroup and adds up the three counts of
 * the reply.
 */
#include "game/AnswerLog.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/Accounts.h"
#include "game/ServerDay.h"
#include "http/InputError.h"
#include "http/RequestInput.h"
#include "http/ServerLog.h"
#include "store/Database.h"

namespace {

void LogSkipped(std::int64_t userId, const std::string& why) {
    ServerLog::Warning("store_user_answer: user " + std::to_string(userId) + ": skipped: " + why);
}

bool IsUnlocked(Database& db, std::int64_t userId, const std::string& packId) {
    auto row = db.Prepare("SELECT 1 FROM user_packs WHERE user_id = ?1 AND pack_id = ?2");
    row.Bind(1, userId).Bind(2, packId);
    return row.Step();
}

// A group refused before its answers were read has size 0 and still counts as one skipped entry,
// so the reply shows that something was dropped.
int Skipped(const AnswerLog::Report::Group& group) {
    return std::max<int>(1, static_cast<int>(group.size));
}

}  // namespace

AnswerLog::AnswerLog(Database& db, const ServerDay& day) : day_(day) {
    // Inactive questions are loaded too. Without them a late answer to a retired question would be
    // refused as unknown instead of being accepted without counting.
    auto questions = db.Prepare("SELECT id, pack_id, answer, active FROM questions");
    while (questions.Step()) {
        questions_.emplace(questions.Text(0),
                           Question{questions.Text(1), questions.Text(2), questions.Int(3) != 0});
    }
    auto packs = db.Prepare("SELECT id, starter, total_question FROM packs");
    while (packs.Step()) {
        packs_.emplace(packs.Text(0), Pack{packs.Int(1) != 0, packs.Int(2)});
    }
}

// Only what a resend could mend (an unknown user, a failed store) or a body that holds no
// readable queue refuses the whole report. A single answer the server refuses is skipped and
// logged: it would refuse it again on every resend, and it must not hold back the rest.
AnswerLog::Report AnswerLog::Read(const RequestInput& input) const {
    Report report;
    report.userId = input.UserId();
    // Outside the try blocks below, so an InputError from here leaves Read and refuses the body as
    // a whole.
    const auto groups = input.Objects("answer_array", 0, MaxAnswersPerReport);
    report.groups.reserve(groups.size());
    std::size_t total = 0;
    for (const auto& group : groups) {
        // Added before anything in the group is read, so a group that fails still has an entry to
        // carry its refusal into Store.
        auto& read = report.groups.emplace_back();
        std::vector<RequestInput> answers;
        try {
            answers = group.Objects("answer", 0, MaxAnswersPerReport);
            // Recorded before package_id is checked: seven answers under an unknown package then
            // count as seven skipped, not one.
            read.size = answers.size();
            total += answers.size();
            // The limit holds across groups as well as within one: two groups of 3000 each pass
            // alone, but the second brings the total to 6000 and refuses the report. It is
            // returned rather than thrown, and Store raises it once the user is locked.
            if (total > MaxAnswersPerReport) {
                report.refusal =
                    "a report may hold at most " + std::to_string(MaxAnswersPerReport) + " answers";
                return report;
            }
            read.packId = group.Id("package_id");
            const auto pack = packs_.find(read.packId);
            if (pack == packs_.end()) throw InputError("unknown package " + read.packId);
            read.starter = pack->second.starter;
            read.total = pack->second.total;
        } catch (const InputError& e) {
            read.refusal = e.what();
            continue;
        }
        read.answers.reserve(answers.size());
        for (const auto& answer : answers) {
            try {
                Report::Answer checked;
                checked.questionId = answer.Id("question_id");
                const auto userAnswer = answer.Text("user_answer", 64);
                checked.skip = answer.Flag("is_skip");
                checked.answeredOn = answer.Timestamp("answered_on");
                // The value is dropped. The read remains so that an InputError from this field
                // skips the answer like one from the fields above.
                answer.Flag("is_attempt");
                const auto question = questions_.find(checked.questionId);
                if (question == questions_.end()) {
                    throw InputError("unknown question " + checked.questionId);
                }
                // For an inactive question neither the pack nor the answer text is compared. The
                // answer goes into the accepted list with counts false, and StoreGroup passes over
                // it.
                checked.counts = question->second.active;
                if (checked.counts && question->second.packId != read.packId) {
                    throw InputError("question " + checked.questionId + " is not in package " +
                                     read.packId);
                }
                // The game reports a solved or a skipped question with its right answer; any
                // other text did not come from a solved board.
                if (checked.counts && question->second.answer != userAnswer) {
                    throw InputError("user_answer is not the answer of question " +
                                     checked.questionId);
                }
                read.answers.push_back(std::move(checked));
            } catch (const InputError& e) {
                read.skipped.emplace_back(e.what());
            }
        }
    }
    return report;
}

std::string AnswerLog::Store(const Report& report, Database& db) const {
    const auto userId = report.userId;
    // Holding the user keeps the same queue posted to two servers at once from counting twice in
    // the pack's progress, and a merge of this guest from missing what is stored here.
    Accounts::LockUser(db, userId);
    // Must come before the loop, because a refused report still holds the groups that were read
    // before the limit was passed.
    if (!report.refusal.empty()) throw InputError(report.refusal);

    int stored = 0;
    int skipped = 0;
    int answers = 0;
    for (const auto& group : report.groups) {
        if (!group.refusal.empty()) {
            LogSkipped(userId, group.refusal);
            skipped += Skipped(group);
            continue;
        }
        // A starter pack needs no user_packs row beforehand; StoreGroup creates it with the first
        // new answer.
        if (!group.starter && !IsUnlocked(db, userId, group.packId)) {
            LogSkipped(userId, "package " + group.packId + " is not unlocked for user " +
                                   std::to_string(userId));
            skipped += Skipped(group);
            continue;
        }
        // Single refusals are counted only for a group that got this far. For a group skipped
        // above, Skipped already covers them through size: five answers, two of them unreadable,
        // in a locked pack make 5, not 7.
        for (const auto& why : group.skipped) LogSkipped(userId, why);
        skipped += static_cast<int>(group.skipped.size());
        answers += static_cast<int>(group.answers.size());
        stored += StoreGroup(db, userId, group);
    }

    std::string reply = R"({"ResultCode":1,"Message":"Answers stored","stored":)";
    reply += std::to_string(stored);
    reply += R"(,"already_stored":)";
    // Covers accepted answers that added no row, including those to retired questions. With four
    // accepted, one retired and one sent before, the reply says stored 2 and already_stored 2.
    reply += std::to_string(answers - stored);
    reply += R"(,"skipped":)";
    reply += std::to_string(skipped);
    reply += '}';
    return reply;
}

int AnswerLog::StoreGroup(Database& db, std::int64_t userId, const Report::Group& group) const {
    const auto now = day_.Now();
    int added = 0;
    const std::string* firstAnsweredOn = nullptr;
    for (const auto& answer : group.answers) {
        if (!answer.counts) continue;
        db.Prepare(R"sql(
            INSERT INTO answers (user_id, question_id, pack_id, is_skip, answered_on, received_at)
            VALUES (?1, ?2, ?3, ?4, ?5, ?6)
            ON CONFLICT (user_id, question_id) DO NOTHING)sql")
            .Bind(1, userId)
            .Bind(2, answer.questionId)
            .Bind(3, group.packId)
            .Bind(4, std::int64_t{answer.skip})
            .Bind(5, answer.answeredOn)
            .Bind(6, now)
            .Run();
        // No changed row means the user already had this question, from an earlier report or from
        // earlier in this group. The count belongs to the insert just run, so no other statement
        // may come between.
        if (db.Changes() == 0) continue;
        // The first new answer in queue order, not the earliest date. The pointer stays valid
        // because the report is const here.
        if (!firstAnsweredOn) firstAnsweredOn = &answer.answeredOn;
        ++added;
    }
    // A pure resend ends here, leaving activity order and completion as they were. It also
    // guarantees that firstAnsweredOn is set when it is dereferenced below.
    if (added == 0) return 0;

    // One step of the pack's progress and of the user's activity order for the whole group.
    std::int64_t answered = 0;
    {
        // A new row starts at the added count and takes the first answer's time as unlocked_on; an
        // existing row keeps its unlocked_on and has the count added. If the user's highest
        // last_activity is 7, this pack gets 8. The enclosing block ends this statement before the
        // completion update runs.
        auto progress = db.Prepare(R"sql(
            INSERT INTO user_packs (user_id, pack_id, answered, unlocked_on, last_activity)
            VALUES (?1, ?2, ?3, ?4,
                    (SELECT COALESCE(MAX(last_activity), 0) + 1 FROM user_packs WHERE user_id = ?1))
            ON CONFLICT (user_id, pack_id) DO UPDATE SET
                answered = user_packs.answered + excluded.answered,
                last_activity = excluded.last_activity
            RETURNING answered)sql");
        progress.Bind(1, userId)
            .Bind(2, group.packId)
            .Bind(3, std::int64_t{added})
            .Bind(4, *firstAnsweredOn);
        if (progress.Step()) answered = progress.Int(0);
    }
    // Compared with >= because answered may pass the total: answers to questions retired since
    // then remain in the count while the pack's total shrinks.
    if (answered >= group.total) {
        // The IS NULL condition keeps the first completion number, so further answers to a
        // finished pack do not move it in the order.
        db.Prepare(R"sql(
            UPDATE user_packs SET completed_seq = (
                SELECT COALESCE(MAX(completed_seq), 0) + 1 FROM user_packs WHERE user_id = ?1)
            WHERE user_id = ?1 AND pack_id = ?2 AND completed_seq IS NULL)sql")
            .Bind(1, userId)
            .Bind(2, group.packId)
            .Run();
    }
    return added;
}
