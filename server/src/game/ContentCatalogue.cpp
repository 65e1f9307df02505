/*
 * Reads the JSON catalogue into packs and quiz questions, stops at the first fault, and upserts
 * the result into the store. Load reads the file and puts its name ahead of whatever Parse
 * reports. Parse takes the fields through RequestInput and keeps sets of ids and slugs across the
 * whole catalogue to catch repeats. Store writes the accepted entries in one transaction, first
 * marking the existing rows inactive and then reviving those still listed. MissingFiles compares
 * the names with the disk and returns the gaps as a list instead of throwing.
 */
#include "game/ContentCatalogue.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "game/LetterPool.h"
#include "http/InputError.h"
#include "http/RequestInput.h"
#include "store/Database.h"
#include "store/Transaction.h"

namespace {

constexpr std::int64_t MaxCoins = 1'000'000;
// Counts letters without blanks, whereas the two limits below are in slots, where the blank after
// a word takes one too.
constexpr std::size_t MaxAnswerLetters = 15;
constexpr std::size_t BoardRow = 12;
constexpr std::size_t BoardSlots = 24;

// Compares plain ASCII ranges, so the locale has no say. Neither a dot nor a slash passes, which
// keeps a slug a single path element when MissingFiles builds paths from it.
bool IsSlug(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

bool IsPictureName(std::string_view text) {
    constexpr std::string_view Extension = ".jpg";
    // Refusing anything no longer than the extension rejects a bare .jpg and keeps the subtraction
    // below from wrapping. The stem must also pass IsSlug with its limit of 64, so the longest
    // accepted name has 68 bytes.
    if (text.size() <= Extension.size() || text.size() > 128) return false;
    if (text.substr(text.size() - Extension.size()) != Extension) return false;
    return IsSlug(text.substr(0, text.size() - Extension.size()));
}

// Entries are read with the request rules, so a broken catalogue is reported the way a bad request
// is: by the entry's path and what is wrong with it.
RequestInput EntryAt(const nlohmann::json& value, const std::string& path) {
    if (!value.is_object()) throw std::runtime_error(path + " must be an object");
    return RequestInput(value, path);
}

// Turns an InputError into std::runtime_error, the type the other checks here throw and the one
// Load catches to add the file name. The field reads in Parse go through it for that reason.
template <typename Read>
auto Take(const RequestInput& entry, Read read) {
    try {
        return read(entry);
    } catch (const InputError& e) {
        throw std::runtime_error(e.what());
    }
}

void Require(const std::string& path, bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(path + ": " + what);
}

// Returns a reference into root, so root must outlive its use. An absent optional array yields the
// shared static empty one, which lets the caller loop without a special case.
const nlohmann::json& ArrayAt(const nlohmann::json& root, const char* key, bool required) {
    static const nlohmann::json empty = nlohmann::json::array();
    const auto it = root.find(key);
    if (it == root.end()) {
        if (required) throw std::runtime_error(std::string("missing array ") + key);
        return empty;
    }
    if (!it->is_array()) throw std::runtime_error(std::string(key) + " must be an array");
    return *it;
}

// The fields every question shares, pack question or quiz of the day; ids are unique across both.
template <typename Entry, typename Q>
void TakeQuestion(const Entry& item, const std::string& itemPath, std::string_view language,
                  std::set<std::string>& questionIds, Q& question) {
    question.id = Take(item, [](auto& in) { return in.Id("question_id"); });
    question.answer = Take(item, [](auto& in) { return in.Text("answer", 64); });
    question.imageName = Take(item, [](auto& in) { return in.Text("question_image_name", 128); });
    // The language decides the alphabet, so the pack's language must have been read and checked
    // before its questions.
    Require(itemPath, ContentCatalogue::IsPlayableAnswer(question.answer, language),
            "answer \"" + question.answer + "\" does not fit the board");
    Require(itemPath, IsPictureName(question.imageName),
            "question_image_name must match [a-z0-9_]+.jpg");
    // insert reports false for an id already present, so one call both tests the id and records it
    // for the questions that follow.
    Require(itemPath, questionIds.insert(question.id).second,
            "question_id " + question.id + " used twice");
}

}  // namespace

// Works in two passes: the first splits the answer at its blanks, checks the letters and records
// how many slots each word takes; the second places those widths on the board.
bool ContentCatalogue::IsPlayableAnswer(std::string_view answer, std::string_view language) {
    // With blanks at either end ruled out, an empty word in the loop can only come from two blanks
    // in a row.
    if (answer.empty() || answer.front() == ' ' || answer.back() == ' ') return false;
    const auto& alphabet = LetterPool::Alphabet(language);
    // The board counts characters: slots and tiles hold one each, whatever its bytes in UTF-8.
    std::vector<std::size_t> words{0};
    std::size_t letters = 0;
    std::size_t start = 0;
    while (true) {
        const auto blank = answer.find(' ', start);
        const auto word =
            answer.substr(start, blank == std::string_view::npos ? blank : blank - start);
        if (word.empty()) return false;
        const auto chars = LetterPool::Letters(word);
        for (const auto& c : chars) {
            // A language with an empty alphabet fails here at its first letter.
            if (std::find(alphabet.begin(), alphabet.end(), c) == alphabet.end()) return false;
        }
        letters += chars.size();
        words.back() = chars.size();
        if (blank == std::string_view::npos) break;
        ++words.back();  // the word's trailing blank takes a slot of its own
        words.push_back(0);
        start = blank + 1;
    }
    // Blanks are left out of this count: AB CDE has 5 letters, while its words take 3 slots each.
    if (letters > MaxAnswerLetters) return false;
    // The board's layout: one word runs on from slot 0; several words fill row 1 while they fit
    // (each with its trailing blank) and the first that does not, or else the last, opens row 2.
    if (words.size() == 1) return words[0] <= BoardSlots;
    // next is the slot after the last placed word. placed adds up word widths alone, without the
    // gap left at the end of row 1 when a word moves down.
    std::size_t next = 0;
    std::size_t placed = 0;
    bool rowTwo = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::size_t first = next;
        // The last word goes to row 2 even if row 1 has room. HOT DOG has widths 4 and 3: HOT
        // takes slots 0 to 3 with its blank, DOG starts at slot 12 and next ends at 15.
        if (words[i] + placed > BoardRow || i + 1 == words.size()) {
            // Only the first word to move down jumps to slot 12; later ones carry on from next.
            if (!rowTwo) first = BoardRow;
            rowTwo = true;
        }
        next = first + words[i];
        placed += words[i];
        // A word that started in row 1 must end there too.
        if (first < BoardRow && next > BoardRow) return false;
    }
    // A first word of 12 letters takes 13 slots with its blank, so it starts at slot 12 and ends
    // at 25; a second word of 3 letters reaches 28 and the answer is refused. With 11 letters the
    // first word just fills row 1.
    return next <= BoardSlots;
}

ContentCatalogue ContentCatalogue::Load(const std::filesystem::path& contentDir) {
    const auto file = contentDir / "catalogue.json";
    // Binary mode hands the parser the file's bytes without line-end translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return Parse(text.str());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

ContentCatalogue ContentCatalogue::Parse(std::string_view text) {
    // The last argument turns off the parser's exceptions: malformed text comes back as a
    // discarded value and is reported as the same kind of error as the other faults.
    const auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw std::runtime_error("not a JSON object");

    ContentCatalogue catalogue;
    std::set<std::string> packIds;
    std::set<std::string> slugs;
    // Lives across both loops below, so a quiz question cannot reuse the id of a pack question.
    std::set<std::string> questionIds;

    const auto& packs = ArrayAt(root, "packs", true);
    // Loops by index because the position is part of the error path, as in packs[2].questions[0].
    for (std::size_t p = 0; p < packs.size(); ++p) {
        const std::string path = "packs[" + std::to_string(p) + "]";
        const auto entry = EntryAt(packs[p], path);
        Pack pack;
        pack.id = Take(entry, [](auto& in) { return in.Id("package_id"); });
        pack.name = Take(entry, [](auto& in) { return in.Text("package_name", 100); });
        pack.slug = Take(entry, [](auto& in) { return in.Text("package_slug", 64); });
        pack.otherName = Take(entry, [](auto& in) { return in.Text("package_other_name", 24); });
        pack.description =
            Take(entry, [](auto& in) { return in.Text("package_description", 2000); });
        pack.price = Take(entry, [](auto& in) { return in.Int("package_price", 0, MaxCoins); });
        pack.hintCoin = Take(entry, [](auto& in) { return in.Int("hint_coin", 0, MaxCoins); });
        pack.hintAdvertiseCoin =
            Take(entry, [](auto& in) { return in.Int("hint_advertise_coin", 0, MaxCoins); });
        // starter and language are optional, so they are looked up in the JSON directly; when
        // absent, the defaults of Pack stand. A value of the wrong type is refused, not ignored.
        const auto starter = packs[p].find("starter");
        if (starter != packs[p].end()) {
            Require(path, starter->is_boolean(), "starter must be true or false");
            pack.starter = starter->get<bool>();
        }
        const auto language = packs[p].find("language");
        if (language != packs[p].end()) {
            Require(path, language->is_string(), "language must be a text");
            pack.language = language->get<std::string>();
        }
        // Comes before the questions are read: with an unknown language each of their answers
        // would fail as unplayable and hide the real cause.
        Require(path, !LetterPool::Alphabet(pack.language).empty(),
                "language \"" + pack.language + "\" is not one the letter pool knows");
        Require(path, !pack.name.empty(), "package_name must not be empty");
        Require(path, IsSlug(pack.slug), "package_slug must match [a-z0-9_]+");
        Require(path, packIds.insert(pack.id).second, "package_id " + pack.id + " used twice");
        Require(path, slugs.insert(pack.slug).second, "package_slug " + pack.slug + " used twice");

        // At least one question is required, so total_question, which Store takes from the list's
        // size, is never 0 for a pack parsed here.
        const auto it = packs[p].find("questions");
        Require(path, it != packs[p].end() && it->is_array() && !it->empty(),
                "questions must be a non-empty array");
        for (std::size_t q = 0; q < it->size(); ++q) {
            const std::string itemPath = path + ".questions[" + std::to_string(q) + "]";
            const auto item = EntryAt((*it)[q], itemPath);
            Question question;
            TakeQuestion(item, itemPath, pack.language, questionIds, question);
            pack.questions.push_back(std::move(question));
        }
        catalogue.packs_.push_back(std::move(pack));
    }

    const auto& quiz = ArrayAt(root, "quiz_of_the_day", false);
    for (std::size_t q = 0; q < quiz.size(); ++q) {
        const std::string itemPath = "quiz_of_the_day[" + std::to_string(q) + "]";
        const auto item = EntryAt(quiz[q], itemPath);
        QuizQuestion question;
        // Quiz entries have no language of their own; their answers are checked against the
        // default alphabet.
        TakeQuestion(item, itemPath, LetterPool::DefaultLanguage, questionIds, question);
        question.reward = Take(item, [](auto& in) { return in.Int("reward_point", 0, MaxCoins); });
        catalogue.quiz_.push_back(std::move(question));
    }
    return catalogue;
}

void ContentCatalogue::Store(Database& db) const {
    // Servers starting together on one store write the catalogue one after the other.
    Transaction transaction(db, Transaction::Mode::Schema);
    // Rows are switched off, not deleted, and the upserts below set active back to 1 for what is
    // still listed. AnswerLog copies questions and packs when it is constructed, so one built
    // before this commit would go on using the older content.
    db.Prepare("UPDATE packs SET active = 0").Run();
    db.Prepare("UPDATE questions SET active = 0").Run();
    db.Prepare("UPDATE quiz_questions SET active = 0").Run();
    for (std::size_t p = 0; p < packs_.size(); ++p) {
        const Pack& pack = packs_[p];
        // Matching on id keeps the row of a pack whose name, slug or price has changed. The pack's
        // position in the catalogue becomes its sort_order, so reordering the file reorders the
        // packs.
        db.Prepare(R"sql(
            INSERT INTO packs (id, name, slug, other_name, description, price, hint_coin,
                               hint_advertise_coin, starter, total_question, sort_order, active)
            VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 1)
            ON CONFLICT (id) DO UPDATE SET
                name = excluded.name, slug = excluded.slug, other_name = excluded.other_name,
                description = excluded.description, price = excluded.price,
                hint_coin = excluded.hint_coin, hint_advertise_coin = excluded.hint_advertise_coin,
                starter = excluded.starter, total_question = excluded.total_question,
                sort_order = excluded.sort_order, active = 1)sql")
            .Bind(1, pack.id)
            .Bind(2, pack.name)
            .Bind(3, pack.slug)
            .Bind(4, pack.otherName)
            .Bind(5, pack.description)
            .Bind(6, pack.price)
            .Bind(7, pack.hintCoin)
            .Bind(8, pack.hintAdvertiseCoin)
            .Bind(9, std::int64_t{pack.starter})
            .Bind(10, static_cast<std::int64_t>(pack.questions.size()))
            .Bind(11, static_cast<std::int64_t>(p))
            .Run();
        // Written for packs in the default language as well; otherwise a pack that went back to
        // the default would keep its earlier language.
        db.Prepare(R"sql(
            INSERT INTO pack_languages (pack_id, language) VALUES (?1, ?2)
            ON CONFLICT (pack_id) DO UPDATE SET language = excluded.language)sql")
            .Bind(1, pack.id)
            .Bind(2, pack.language)
            .Run();
        for (std::size_t q = 0; q < pack.questions.size(); ++q) {
            const Question& question = pack.questions[q];
            // pack_id is updated too, so a question may move to another pack under the same id.
            // Rows in answers are not touched and keep the pack they were stored with.
            db.Prepare(R"sql(
                INSERT INTO questions (id, pack_id, answer, image_name, sort_order, active)
                VALUES (?1, ?2, ?3, ?4, ?5, 1)
                ON CONFLICT (id) DO UPDATE SET
                    pack_id = excluded.pack_id, answer = excluded.answer,
                    image_name = excluded.image_name, sort_order = excluded.sort_order,
                    active = 1)sql")
                .Bind(1, question.id)
                .Bind(2, pack.id)
                .Bind(3, question.answer)
                .Bind(4, question.imageName)
                .Bind(5, static_cast<std::int64_t>(q))
                .Run();
        }
    }
    for (std::size_t q = 0; q < quiz_.size(); ++q) {
        const QuizQuestion& question = quiz_[q];
        // A changed reward applies to the question's row alone. Rewards already recorded in
        // quiz_answers, which CoinLedger adds up, stay as they are.
        db.Prepare(R"sql(
            INSERT INTO quiz_questions (id, answer, image_name, reward, sort_order, active)
            VALUES (?1, ?2, ?3, ?4, ?5, 1)
            ON CONFLICT (id) DO UPDATE SET
                answer = excluded.answer, image_name = excluded.image_name,
                reward = excluded.reward, sort_order = excluded.sort_order, active = 1)sql")
            .Bind(1, question.id)
            .Bind(2, question.answer)
            .Bind(3, question.imageName)
            .Bind(4, question.reward)
            .Bind(5, static_cast<std::int64_t>(q))
            .Run();
    }
    // An exception from any statement above skips this call, so a partly written catalogue is not
    // committed.
    transaction.Commit();
}

std::vector<std::string> ContentCatalogue::MissingFiles(
    const std::filesystem::path& contentDir) const {
    std::vector<std::string> missing;
    auto check = [&](const std::filesystem::path& relative) {
        std::error_code ec;
        // The error_code overload returns false instead of throwing, so a path that cannot be
        // examined is listed as missing. The list holds paths relative to contentDir.
        if (!std::filesystem::is_regular_file(contentDir / relative, ec)) {
            missing.push_back(relative.string());
        }
    };
    for (const Pack& pack : packs_) {
        // Three files are named after the slug, and each question adds a picture in the slug's own
        // folder: a pack with two questions makes five checks.
        check(std::filesystem::path("packs") / (pack.slug + ".zip"));
        check(std::filesystem::path("package_images") / (pack.slug + ".jpg"));
        check(std::filesystem::path("thumbnails") / (pack.slug + ".jpg"));
        for (const Question& question : pack.questions) {
            check(std::filesystem::path("images") / pack.slug / question.imageName);
        }
    }
    // Quiz pictures share one folder without a slug. A missing picture named by two quiz questions
    // is listed twice.
    for (const QuizQuestion& question : quiz_) {
        check(std::filesystem::path("qotd") / question.imageName);
    }
    return missing;
}
