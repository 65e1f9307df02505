#include "game/DailyQuiz.h"

#include <optional>

#include "game/Accounts.h"
#include "game/ContentUrls.h"
#include "game/LetterPool.h"
#include "game/ServerDay.h"
#include "http/InputError.h"
#include "http/RequestInput.h"
#include "store/Database.h"

DailyQuiz::DailyQuiz(const ContentUrls& urls, const ServerDay& day) : urls_(urls), day_(day) {}

std::string DailyQuiz::TodaysQuestion(Database& db) const {
    const auto today = day_.Today();
    {
        auto chosen = db.Prepare(R"sql(
            SELECT d.question_id FROM quiz_days d
            JOIN quiz_questions q ON q.id = d.question_id AND q.active = 1
            WHERE d.day = ?1)sql");
        chosen.Bind(1, today);
        if (chosen.Step()) return chosen.Text(0);
    }
    // Days walk through the questions in catalogue order.
    std::string id;
    {
        auto pick = db.Prepare(R"sql(
            SELECT id FROM quiz_questions WHERE active = 1 ORDER BY sort_order
            LIMIT 1 OFFSET (?1 % (SELECT CASE WHEN COUNT(*) > 0 THEN COUNT(*) ELSE 1 END
                                  FROM quiz_questions WHERE active = 1)))sql");
        pick.Bind(1, today);
        if (!pick.Step()) return {};
        id = pick.Text(0);
    }
    db.Prepare(R"sql(
        INSERT INTO quiz_days (day, question_id) VALUES (?1, ?2)
        ON CONFLICT (day) DO UPDATE SET question_id = excluded.question_id)sql")
        .Bind(1, today)
        .Bind(2, id)
        .Run();
    return id;
}

nlohmann::ordered_json DailyQuiz::Today(const RequestInput& input, Database& db) const {
    const auto userId = input.UserId();
    Accounts::RequireUser(db, userId);
    const auto id = TodaysQuestion(db);
    if (id.empty()) throw InputError("there is no quiz of the day");

    auto query = db.Prepare("SELECT answer, image_name, reward FROM quiz_questions WHERE id = ?1");
    query.Bind(1, id);
    query.Step();
    const std::string answer = query.Text(0);
    const auto letters = LetterPool::Letters(answer);

    nlohmann::ordered_json question;
    question["question_id"] = id;
    question["question_image"] = urls_.QuizImage(query.Text(1));
    question["reward_point"] = query.Int(2);
    question["answer"] = answer;
    question["sequence"] = std::vector<std::string>(letters.size(), "");
    question["correct_answer"] = letters;
    question["randomize_character"] = LetterPool::For(id, answer);
    question["reveal_part"] = {0, 0, 0, 0};

    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Quiz of the day";
    reply["data"] = std::move(question);
    return reply;
}

nlohmann::ordered_json DailyQuiz::Answer(const RequestInput& input, Database& db) const {
    const auto userId = input.UserId();
    const auto questionId = input.Id("question_id");
    Accounts::LockUser(db, userId);
    // An answer already stored, of today or of yesterday (sent again after midnight), is
    // answered as it was the first time and credited nothing more: the game pays what the yes
    // says, once, so whichever reply it missed it is paid.
    // Each yes names the server day it pays for, so the game can tell a yes it has paid from
    // the same question on a later day.
    const auto replay = [&](std::int64_t day) -> std::optional<nlohmann::ordered_json> {
        auto stored = db.Prepare(
            "SELECT reward FROM quiz_answers WHERE user_id = ?1 AND day = ?2 AND question_id = ?3");
        stored.Bind(1, userId).Bind(2, day).Bind(3, questionId);
        if (!stored.Step()) return std::nullopt;
        nlohmann::ordered_json reply;
        reply["ResultCode"] = 1;
        reply["Message"] = "Quiz answer already stored";
        reply["reward_point"] = stored.Int(0);
        reply["answered_day"] = day;
        return reply;
    };
    if (auto reply = replay(day_.Today())) return *reply;
    if (questionId != TodaysQuestion(db)) {
        if (auto reply = replay(day_.Today() - 1)) return *reply;
        throw InputError("question " + questionId + " is not today's quiz");
    }

    std::int64_t reward;
    {
        auto query = db.Prepare("SELECT reward FROM quiz_questions WHERE id = ?1");
        query.Bind(1, questionId);
        query.Step();
        reward = query.Int(0);
    }
    db.Prepare(R"sql(
        INSERT OR IGNORE INTO quiz_answers (user_id, day, question_id, reward, answered_at)
        VALUES (?1, ?2, ?3, ?4, ?5))sql")
        .Bind(1, userId)
        .Bind(2, day_.Today())
        .Bind(3, questionId)
        .Bind(4, reward)
        .Bind(5, day_.Now())
        .Run();
    if (db.Changes() == 0) {
        if (auto reply = replay(day_.Today())) return *reply;
        throw InputError("today's quiz has already been answered");
    }
    // The game adds the reward itself and posts the whole balance; adding it here too keeps the
    // stored balance right should that post never arrive (the post then overwrites it).
    db.Prepare(R"sql(
        UPDATE users SET coins = CASE WHEN coins + ?2 > 2147483647 THEN 2147483647
                                      ELSE coins + ?2 END
        WHERE id = ?1)sql")
        .Bind(1, userId)
        .Bind(2, reward)
        .Run();

    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Quiz answer stored";
    reply["reward_point"] = reward;
    reply["answered_day"] = day_.Today();
    return reply;
}
