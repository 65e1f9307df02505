/*
 * Answers the game's requests for its catalogue, for a pack's questions and for recording unlocked
 * packs. Each method takes the user id from the input and has Accounts check or lock that user
 * before it reads or writes pack data. Unlock writes the user_packs rows that Questions later
 * looks for and that PackLists sorts by. Packs holds references to ContentUrls and PackLists, so
 * both must outlive it.
 */
#include "game/Packs.h"

#include <cstdio>
#include <limits>

#include "game/Accounts.h"
#include "game/ContentUrls.h"
#include "game/LetterPool.h"
#include "game/PackLists.h"
#include "http/InputError.h"
#include "http/RequestInput.h"
#include "store/Database.h"

namespace {

// The 32-bit limit, held in 64 bits to match the ranges it is used in.
constexpr std::int64_t MaxInt = std::numeric_limits<std::int32_t>::max();

}  // namespace

Packs::Packs(const ContentUrls& urls, const PackLists& lists) : urls_(urls), lists_(lists) {}

std::string Packs::Catalogue(const RequestInput& input, Database& db) const {
    const auto userId = input.UserId();
    Accounts::RequireUser(db, userId);
    return lists_.CatalogueReply(db, userId);
}

// Checks access first, then builds one object per active question in pack order. An unknown user,
// an unknown pack or a pack still locked ends the request with an error before any answer is read.
nlohmann::ordered_json Packs::Questions(const RequestInput& input, Database& db) const {
    const auto userId = input.UserId();
    const auto packId = input.Id("package_id");
    Accounts::RequireUser(db, userId);

    std::string slug;
    std::string language;
    {
        // One row settles both whether the pack is offered and whether this user may open it,
        // through the starter flag or a user_packs row. The block ends this statement's life
        // before the question query is prepared.
        auto pack = db.Prepare(R"sql(
            SELECT p.slug, p.starter <> 0 OR EXISTS (
                SELECT 1 FROM user_packs up WHERE up.user_id = ?2 AND up.pack_id = p.id),
                COALESCE((SELECT l.language FROM pack_languages l WHERE l.pack_id = p.id), 'en')
            FROM packs p WHERE p.id = ?1 AND p.active = 1)sql");
        pack.Bind(1, packId).Bind(2, userId);
        // An inactive pack finds no row either, so it is reported as unknown even to a user who
        // unlocked it earlier.
        if (!pack.Step()) throw InputError("unknown package " + packId);
        if (pack.Int(1) == 0) {
            throw InputError("package " + packId + " is not unlocked for user " +
                             std::to_string(userId));
        }
        slug = pack.Text(0);
        language = pack.Text(2);
    }

    auto query = db.Prepare(R"sql(
        SELECT id, answer, image_name FROM questions
        WHERE pack_id = ?1 AND active = 1 ORDER BY sort_order)sql");
    query.Bind(1, packId);
    auto questions = nlohmann::ordered_json::array();
    while (query.Step()) {
        const std::string id = query.Text(0);
        const std::string answer = query.Text(1);
        const std::string image = query.Text(2);
        // Blanks are dropped here, so the per-letter arrays can be shorter than the answer: ICE
        // CREAM has 9 characters but 8 letters.
        const auto letters = LetterPool::Letters(answer);
        auto sequenceFit = nlohmann::ordered_json::array();
        // Positions are sent as strings: a three-letter answer gives "0", "1", "2". sequence gets
        // the same length, filled with empty strings.
        for (std::size_t i = 0; i < letters.size(); ++i) sequenceFit.push_back(std::to_string(i));

        nlohmann::ordered_json q;
        q["question_id"] = id;
        q["package_id"] = packId;
        q["question_image"] = urls_.QuestionImage(slug, image);
        q["question_image_name"] = image;
        q["answer"] = answer;
        q["level"] = "";
        q["level_name"] = "";
        q["sequence"] = std::vector<std::string>(letters.size(), "");
        q["correct_answer"] = letters;
        // Built from the stored id, answer and language, so asking again gives the same tiles as
        // long as those stay the same.
        q["randomize_character"] = LetterPool::For(id, answer, language);
        q["reveal_part"] = {0, 0, 0, 0};
        q["sequence_fit"] = std::move(sequenceFit);
        questions.push_back(std::move(q));
    }

    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Question list";
    reply["questions"] = std::move(questions);
    return reply;
}

// Only what a resend could mend (an unknown user, a failed store) or a body that holds no
// readable list refuses the whole report. A single unlock the server refuses (an unknown pack, a
// field out of range) is skipped, logged and named in "refused": it would be refused again on
// every resend, and must not hold back the purchases beside it.
nlohmann::ordered_json Packs::Unlock(const RequestInput& input, Database& db) const {
    // These steps stand outside the try below, so an error in them refuses the whole report before
    // anything is written.
    const auto userId = input.UserId();
    const auto unlocks = input.Objects("unlock_packages", 1, MaxUnlocksPerReport);
    Accounts::LockUser(db, userId);

    int added = 0;
    auto refused = nlohmann::ordered_json::array();
    // An accepted pack gets last_activity one above the user's highest: 7 becomes 8, and a first
    // pack gets 1. Later entries of a report therefore end up ahead of earlier ones. For a pack
    // the user already has, answered and the first unlocked_on stay as they are.
    for (const auto& unlock : unlocks) {
        // Declared outside the try so that the handler can still name the pack. It stays empty
        // when the id itself could not be read.
        std::string packId;
        std::string unlockedOn;
        try {
            packId = unlock.Id("package_id");
            // Called for the range check alone; the values are dropped, and a bad one throws
            // InputError into the handler below.
            unlock.Int("total_question", 0, MaxInt);
            unlock.Int("total_attemping", 0, MaxInt);
            unlock.Decimal("percentage", 100);
            unlock.Int("hint_coin", 0, MaxInt);
            unlockedOn = unlock.Timestamp("unlocked_on");
            auto pack = db.Prepare("SELECT 1 FROM packs WHERE id = ?1 AND active = 1");
            pack.Bind(1, packId);
            if (!pack.Step()) throw InputError("unknown package " + packId);
        } catch (const InputError& e) {
            std::fprintf(stderr, "unlock_package: user %lld: skipped: %s\n",
                         static_cast<long long>(userId), e.what());
            // An entry without a readable id is logged but cannot be named in the reply.
            if (!packId.empty()) refused.push_back(packId);
            continue;
        }

        // A pack downloaded again only moves to the front of the user's started packs.
        db.Prepare(R"sql(
            INSERT INTO user_packs (user_id, pack_id, answered, unlocked_on, last_activity)
            VALUES (?1, ?2, 0, ?3,
                    (SELECT COALESCE(MAX(last_activity), 0) + 1 FROM user_packs WHERE user_id = ?1))
            ON CONFLICT (user_id, pack_id) DO UPDATE SET
                last_activity = excluded.last_activity)sql")
            .Bind(1, userId)
            .Bind(2, packId)
            .Bind(3, unlockedOn)
            .Run();
        // Counts accepted entries, not new rows: a pack downloaded again, or listed twice in one
        // report, is counted each time.
        ++added;
    }

    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Package unlocked";
    reply["unlocked"] = added;
    reply["refused"] = std::move(refused);
    return reply;
}
