/*
 * Checks a pack's archive against the JSON that describes the pack and lists the faults as
 * readable lines. PackCheck::Run makes one Checker, which finds the pack in the file, checks its
 * fields and questions, then unpacks the archive into a scratch directory and compares the
 * pictures with the questions. The order matters: CheckPack fills questionCount_ and questions_,
 * which CheckArchive relies on. Faults are gathered rather than ending the run at the first, and a
 * step is cut short only where it has nothing left to work on. Close then writes the summary from
 * what was gathered.
 */
#include "play/PackCheck.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "board/SlotLayout.h"
#include "core/BoardText.h"
#include "core/SaveFile.h"
#include "platform/render/Picture.h"
#include "platform/store/Files.h"
#include "platform/store/ZipExtractor.h"
#include "play/GameplayController.h"

namespace QuizController {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using QuizView::BoardText;
using QuizView::SlotLayout;

// Dumping as a JSON string adds the quotes and escapes control characters. Letters beyond ASCII
// stay readable, and broken UTF-8 is replaced where the default handler would throw.
std::string Quoted(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// a to z, 0 to 9 and _, as the server wants slugs and picture names.
bool IsPlain(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A bare ".jpg" fails, because the empty text before the ending is not plain.
bool IsPlainName(std::string_view name, std::string_view ending) {
    return name.ends_with(ending) && IsPlain(name.substr(0, name.size() - ending.size()));
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text of a string member, or of a whole number (ids are digit texts in one form, numbers in
// others); nothing when missing or of another type.
std::optional<std::string> TextOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // A parsed 101 becomes "101"; -5 and 10.5 are not unsigned whole numbers and count as missing.
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    return std::nullopt;
}

// The upper-case letters of each pack language, as the content tool and the server's letter pool
// know them (content/lib/languages.mjs), with the ASCII spelling the content tool gives each in a
// picture name: accents dropped, Cyrillic transliterated.
const std::map<std::string, std::string, std::less<>>& Spellings() {
    // Built once, at the first call. The std::less<> comparator lets find take a string_view
    // without making a string of it.
    static const std::map<std::string, std::string, std::less<>> spellings = [] {
        std::map<std::string, std::string, std::less<>> map;
        for (char c = 'A'; c <= 'Z'; ++c) map[std::string(1, c)] = std::string(1, c - 'A' + 'a');
        const std::pair<const char*, const char*> others[] = {
            {"À", "a"}, {"Á", "a"},  {"Â", "a"},  {"Ã", "a"},  {"Ä", "a"},  {"Æ", "ae"},
            {"Ç", "c"}, {"È", "e"},  {"É", "e"},  {"Ê", "e"},  {"Ë", "e"},  {"Ì", "i"},
            {"Í", "i"}, {"Î", "i"},  {"Ï", "i"},  {"Ñ", "n"},  {"Ò", "o"},  {"Ó", "o"},
            {"Ô", "o"}, {"Õ", "o"},  {"Ö", "o"},  {"Œ", "oe"}, {"Ù", "u"},  {"Ú", "u"},
            {"Û", "u"}, {"Ü", "u"},  {"Ÿ", "y"},  {"А", "a"},  {"Б", "b"},  {"В", "v"},
            {"Г", "g"}, {"Д", "d"},  {"Е", "e"},  {"Ё", "e"},  {"Ж", "zh"}, {"З", "z"},
            {"И", "i"}, {"Й", "y"},  {"К", "k"},  {"Л", "l"},  {"М", "m"},  {"Н", "n"},
            {"О", "o"}, {"П", "p"},  {"Р", "r"},  {"С", "s"},  {"Т", "t"},  {"У", "u"},
            {"Ф", "f"}, {"Х", "kh"}, {"Ц", "ts"}, {"Ч", "ch"}, {"Ш", "sh"}, {"Щ", "shch"},
            {"Ъ", ""},  {"Ы", "y"},  {"Ь", ""},   {"Э", "e"},  {"Ю", "yu"}, {"Я", "ya"}};
        // The hard and soft signs map to an empty text, which is not the same as being absent:
        // they vanish from a picture name, while an absent character is kept.
        for (const auto& [letter, ascii] : others) map[letter] = ascii;
        return map;
    }();
    return spellings;
}

// Only the letters beyond A to Z are listed, since IsLetterOf adds those itself. Russian is the
// exception and is listed in full. The keys also serve as the list of languages a pack may name.
const std::map<std::string, std::string, std::less<>>& Alphabets() {
    static const std::map<std::string, std::string, std::less<>> alphabets = {
        {"en", ""},
        {"fr", "ÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ"},
        {"de", "ÄÖÜ"},
        {"es", "ÁÉÍÑÓÚÜ"},
        {"pt", "ÁÀÂÃÇÉÊÍÓÔÕÚ"},
        {"it", "ÀÈÉÌÍÎÒÓÙÚ"},
        {"ru", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
    };
    return alphabets;
}

// Whether `letter` (one character) is an upper-case letter of the language.
bool IsLetterOf(std::string_view letter, std::string_view language) {
    const auto found = Alphabets().find(language);
    // An unknown language has no letters, so the answers of such a pack are reported along with
    // its language.
    if (found == Alphabets().end()) return false;
    // Latin letters are kept out of Russian on purpose: a Latin "A" looks like the Cyrillic one
    // but is another character, and is refused in a Russian answer.
    if (language != "ru" && letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z') return true;
    const auto& others = BoardText::Characters(found->second);
    return std::find(others.begin(), others.end(), letter) != others.end();
}

// The picture name the content tool gives a question's answer ("POLAR BEAR" gives
// "polar_bear.jpg", "ÉLÉPHANT" "elephant.jpg", "ЁЖ" "ezh.jpg").
std::string PictureNameFor(std::string_view answer) {
    std::string name;
    for (const std::string& c : BoardText::Characters(answer)) {
        const auto spelled = Spellings().find(c);
        // A character without a spelling goes in unchanged: "CAT-DOG" gives "cat-dog.jpg", which
        // CheckPack then reports for its hyphen.
        name += c == " " ? "_" : spelled != Spellings().end() ? spelled->second : c;
    }
    return name + ".jpg";
}

// Why the board cannot show the answer in the pack's language, or empty.
std::string AnswerFault(const std::string& answer, std::string_view language) {
    // The tests go from form to letter count to layout, and the first that fails gives the
    // answer's only fault.
    bool wellFormed = !answer.empty() && answer.front() != ' ' && answer.back() != ' ';
    int letters = 0;
    std::string previous;
    for (const std::string& c : BoardText::Characters(answer)) {
        if (!wellFormed) break;
        if (IsLetterOf(c, language)) {
            // Blanks are not counted: "POLAR BEAR" has 9 letters.
            ++letters;
        } else if (c != " " || previous == " ") {
            // A blank passes only after a character that is not one, so the second of two blanks
            // in a row ends up here, as do lower-case letters, digits and punctuation.
            wellFormed = false;
        }
        previous = c;
    }
    if (!wellFormed) {
        return "answer " + Quoted(answer) +
               (language == "en" ? " is not upper-case A to Z words with one blank between them"
                                 : " is not upper-case words of language " + std::string(language) +
                                       " with one blank between them");
    }
    if (letters > PackCheck::MaxAnswerLetters) {
        return "answer " + Quoted(answer) + " has " + std::to_string(letters) +
               " letters, more than the " + std::to_string(PackCheck::MaxAnswerLetters) +
               " the letter pool leaves room for";
    }
    // Laid out as the board lays it.
    const auto wordList = BoardText::Split(BoardText::ReplaceAll(answer, " ", " ,"), ",");
    // The comma goes in after the blank, so "POLAR BEAR" is split from "POLAR ,BEAR" and the blank
    // stays with the first word.
    for (const SlotLayout::Placement& placed :
         SlotLayout::Place(wordList, BoardText::Characters(answer))) {
        // Slots count from 0, so a slot equal to SlotCount is already off the board.
        if (placed.slot >= SlotLayout::SlotCount) {
            return "answer " + Quoted(answer) + " does not fit the board's two rows of " +
                   std::to_string(SlotLayout::RowLength) + " slots";
        }
    }
    return {};
}

// A fresh private directory, removed with what is in it when it goes.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "marlowen-pack-check-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's and makes the directory readable by its
        // owner only. On failure path_ stays empty, which CheckArchive tests for.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ec;
        // The error_code form is used because a destructor must not throw; what cannot be removed
        // is left behind.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // A copy would remove the directory while the other object still uses it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// What CheckArchive needs of a question once CheckPack is done: a label for fault lines and the
// picture to look for.
struct Question {
    std::string where;  // "question 101 (CAT)"
    std::string picture;
};

// Holds the state of a single run. Nothing resets the faults, questions or counts, so each check
// needs a Checker of its own.
class Checker {
  public:
    Checker(const fs::path& archive, std::string slug) : archive_(archive), slug_(std::move(slug)) {
        // A slug handed in wins; otherwise "animals.zip" gives "animals".
        if (slug_.empty() && archive_.extension() == ".zip") slug_ = archive_.stem().string();
    }

    void Run(const fs::path& packFile) {
        const Json* pack = ReadPack(packFile);
        // Close is called on this path too, so that the report has a summary when no pack was
        // found.
        if (!pack) return Close();
        CheckPack(*pack);
        CheckArchive();
        Close();
    }

    // Public so that PackCheck::Run can still add to it after an exception has cut the run short.
    PackCheck::Report report;

  private:
    void Fault(std::string line) { report.faults.push_back(std::move(line)); }

    // The pointer returned points into file_ and holds only while file_ is left unchanged. Null
    // means the fault has already been noted.
    const Json* ReadPack(const fs::path& packFile) {
        const auto text = Platform::Files::ReadAll(packFile);
        if (!text) {
            Fault("pack file " + packFile.filename().string() + ": cannot be read");
            return nullptr;
        }
        // With exceptions turned off, text that is not JSON yields a discarded value, tested on
        // the next line.
        file_ = Json::parse(*text, nullptr, false);
        if (file_.is_discarded() || !file_.is_object()) {
            Fault("pack file " + packFile.filename().string() + ": not a JSON object");
            return nullptr;
        }
        // A file without "packs" is taken as the pack itself, and its slug is not compared with
        // slug_.
        if (!file_.contains("packs")) return &file_;
        const Json& packs = file_["packs"];
        if (packs.is_array()) {
            for (const Json& pack : packs) {
                // A pack without a slug gives no text and so matches nothing; of two packs with
                // the same slug the first is taken.
                if (pack.is_object() && TextOf(pack, "package_slug") == slug_) return &pack;
            }
        }
        Fault("pack file " + packFile.filename().string() + ": no pack with the slug " +
              Quoted(slug_) + " (the archive's name; another with --slug)");
        return nullptr;
    }

    void CheckPack(const Json& pack) {
        const auto slug = TextOf(pack, "package_slug");
        if (!slug) {
            Fault("package_slug: missing");
        } else {
            if (!IsPlain(*slug)) {
                Fault("package_slug " + Quoted(*slug) +
                      ": not made of a to z, 0 to 9 and _: the server refuses the catalogue");
            } else if (SaveFile::IsGameFileName(*slug)) {
                Fault("package_slug " + Quoted(*slug) +
                      ": the pack's directory would take the place of one of the game's files");
            }
            // Tested apart from the slug's own form, because a slug handed in can differ from the
            // archive's name.
            if (archive_.filename() != *slug + ".zip") {
                Fault("archive " + Quoted(archive_.filename().string()) +
                      ": the server hands players the pack's archive as packs/" + *slug + ".zip");
            }
        }
        const auto starterKey = pack.find("starter");
        // Only a JSON true makes a starter pack; 1 or "true" does not.
        const bool starter =
            starterKey != pack.end() && starterKey->is_boolean() && starterKey->get<bool>();
        CheckCoins(pack, "package_price", true);
        // A missing price is left to CheckCoins, so it is not reported twice.
        if (starter && pack.contains("package_price") && pack["package_price"] != 0) {
            Fault("package_price: a starter pack is played from the start, so it costs 0");
        }
        // The hint price may stand under either key. hint_price wins when both are there, and with
        // neither the fault names hint_coin.
        CheckCoins(pack, pack.contains("hint_price") ? "hint_price" : "hint_coin", true);
        CheckCoins(pack, "hint_advertise_coin", false);

        const auto it = pack.find("questions");
        if (it == pack.end() || !it->is_array()) {
            Fault("questions: missing");
            // The archive is still checked after this, against a question count of 0.
            return;
        }
        const int count = static_cast<int>(it->size());
        // The length of the whole list, broken entries included: of 20 entries with one lacking an
        // answer, 19 reach questions_ but the archive must still hold 20 pictures.
        questionCount_ = count;
        if (count < PackCheck::MinQuestions || count > PackCheck::MaxQuestions) {
            Fault("questions: " + std::to_string(count) + ", a pack has " +
                  std::to_string(PackCheck::MinQuestions) + " to " +
                  std::to_string(PackCheck::MaxQuestions));
        }
        // A pack that names no language is English, as every pack was before packs had one.
        const std::string language = TextOf(pack, "language").value_or("en");
        if (!Alphabets().contains(language)) {
            Fault("language " + Quoted(language) + ": not one the game has packs in");
        }
        // Ids are compared as texts, so the number 101 and the text "101" clash.
        std::set<std::string> ids;
        std::map<std::string, std::string> pictureOwners;
        int index = 0;
        for (const Json& q : *it) {
            // Counted before anything is skipped, so "#3" is the third entry of the list, starting
            // from 1.
            ++index;
            if (!q.is_object()) {
                Fault("question " + std::to_string(index) + ": not an object");
                continue;
            }
            // The older of two forms is not assumed: question_id is used when it gives a text, and
            // id otherwise.
            const auto id = TextOf(q, "question_id") ? TextOf(q, "question_id") : TextOf(q, "id");
            const auto answer = TextOf(q, "answer");
            Question question;
            question.where = "question " + (id ? *id : "#" + std::to_string(index)) +
                             (answer ? " (" + *answer + ")" : "");
            if (!id || !IsDigits(*id)) {
                Fault(question.where + ": its id is not a text of digits");
            } else if (!ids.insert(*id).second) {
                Fault(question.where + ": its id is used twice");
            }
            if (!answer) {
                Fault(question.where + ": no answer");
                // Without an answer the question is not kept, so CheckArchive does not look for
                // its picture.
                continue;
            }
            if (std::string why = AnswerFault(*answer, language); !why.empty()) {
                Fault(question.where + ": " + why);
            }
            const auto named = TextOf(q, "question_image_name");
            question.picture = named ? *named : PictureNameFor(*answer);
            if (!IsPlainName(question.picture, ".jpg")) {
                Fault(question.where + ": picture name " + Quoted(question.picture) +
                      " is not made of a to z, 0 to 9 and _ with \".jpg\"");
            }
            // emplace leaves an existing owner in place, so a third question with the same picture
            // is also told the first one's name.
            const auto [owner, fresh] = pictureOwners.emplace(question.picture, question.where);
            if (!fresh) {
                Fault(question.where + ": its picture " + question.picture + " is also " +
                      owner->second + "'s");
            }
            // Kept even when faults were noted above, so its picture is still looked for and one
            // run shows both kinds of fault.
            questions_.push_back(std::move(question));
        }
    }

    // `required` matters only for a missing key; a value that is there must be in range either
    // way.
    void CheckCoins(const Json& pack, const char* key, bool required) {
        const auto it = pack.find(key);
        if (it == pack.end()) {
            if (required) Fault(std::string(key) + ": missing");
            return;
        }
        // The type is tested first because reading a text as a number would throw. 0 and 1000000
        // both pass; 5.0 and "5" do not.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
            it->get<std::int64_t>() > 1000000) {
            Fault(std::string(key) + " " + it->dump() +
                  ": not a whole number of coins from 0 to 1000000");
        }
    }

    void CheckArchive() {
        // Lives until the function returns, so the unpacked files are removed on the early returns
        // as well.
        ScratchDirectory scratch;
        if (scratch.path().empty()) {
            Fault("archive: no temporary directory to unpack it into");
            return;
        }
        const fs::path pack = scratch.path() / "pack";
        // The limits depend on questionCount_, so CheckPack has to run before this.
        const auto result = Platform::ZipExtractor::Extract(
            archive_, pack, false, Platform::ZipExtractor::Limits::ForPack(questionCount_));
        if (!result.ok) {
            Fault("archive: the game refuses it (" + result.error + "): the player gets \"" +
                  GameplayController::UnpackFailedMessage + "\" on every try");
            return;
        }
        std::error_code ec;
        // The error_code forms end the walk on a failure instead of throwing. Depth 0 is the top
        // of the pack, so "extra/cat.jpg" has depth 1 and is reported.
        for (auto it = fs::recursive_directory_iterator(pack, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            const std::string name = fs::relative(it->path(), pack).string();
            if (it.depth() > 0 && it->is_regular_file() && name.ends_with(".jpg")) {
                Fault("picture " + name +
                      ": in a folder; the game looks for pictures at the top of the pack only");
            }
        }
        std::set<std::string> pictures;
        for (const fs::path& file : Platform::Files::List(pack, ".jpg")) {
            // A directory can also be named "cat.jpg"; only real files count as pictures.
            if (fs::is_regular_file(file)) pictures.insert(file.filename().string());
        }
        pictureCount_ = pictures.size();
        if (static_cast<int>(pictures.size()) != questionCount_) {
            Fault("archive: " + std::to_string(pictures.size()) + " pictures for " +
                  std::to_string(questionCount_) +
                  " questions: the game takes such a pack for half downloaded and downloads it "
                  "again at every opening");
        }
        // Both directions are needed because equal counts prove little: with questions for cat,
        // dog and cow and files cat, dog and cwo, the first loop reports the missing cow.jpg and
        // the second the unnamed cwo.jpg.
        std::set<std::string> named;
        for (const Question& question : questions_) {
            named.insert(question.picture);
            // The set holds names listed from the unpacked directory, so CheckPicture only gets a
            // name that was found there, whatever the pack file says.
            if (!pictures.contains(question.picture)) {
                Fault(question.where + ": no " + question.picture +
                      " in the archive: the board shows no picture");
                continue;
            }
            CheckPicture(pack / question.picture, question.picture);
        }
        for (const std::string& picture : pictures) {
            if (!named.contains(picture)) Fault("picture " + picture + ": no question names it");
        }
    }

    // Ends at the first fault, since each test needs the one before it: bytes to look at, then a
    // JPEG start, then a decoded size.
    void CheckPicture(const fs::path& file, const std::string& name) {
        const auto bytes = Platform::Files::ReadAll(file);
        if (!bytes) {
            Fault("picture " + name + ": cannot be read");
            return;
        }
        // The content decides, not the name: a PNG renamed to ".jpg" gets this far and is told
        // apart by its first bytes.
        if (!bytes->starts_with("\xFF\xD8\xFF")) {
            Fault("picture " + name + ": " +
                  (bytes->starts_with("\x89PNG") ? "PNG data, not a JPEG" : "not a JPEG"));
            return;
        }
        const auto picture = Platform::Picture::Decode(*bytes);
        if (!picture) {
            Fault("picture " + name + ": a JPEG that cannot be decoded: the board shows nothing");
            return;
        }
        const int w = picture->width();
        const int h = picture->height();
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        // Past this test the sides are equal, so the width alone is compared with the limits, both
        // of which are allowed. A picture that is not square gets no second fault for its size.
        if (w != h) {
            Fault("picture " + name + ": " + size + ", not square: the board shows it stretched");
        } else if (w < PackCheck::MinPictureSide || w > PackCheck::MaxPictureSide) {
            Fault("picture " + name + ": " + size + ", far from the " +
                  std::to_string(PackCheck::PictureSide) + "x" +
                  std::to_string(PackCheck::PictureSide) + " the board is made for");
        }
    }

    // The counts are named only when there is no fault, as after one they may be incomplete or
    // still 0.
    void Close() {
        const std::string name = archive_.filename().string();
        if (report.faults.empty()) {
            report.summary = name + ": no fault: " + std::to_string(questionCount_) +
                             " questions, " + std::to_string(pictureCount_) +
                             " pictures, unpacked as the game unpacks it";
        } else {
            const std::size_t n = report.faults.size();
            report.summary = name + ": " + std::to_string(n) + (n == 1 ? " fault" : " faults");
        }
    }

    fs::path archive_;
    std::string slug_;
    // Owns the parsed file that ReadPack's pointer leads into, so it has to last as long as
    // CheckPack runs.
    Json file_;
    std::vector<Question> questions_;
    int questionCount_ = 0;
    std::size_t pictureCount_ = 0;
};

}  // namespace

PackCheck::Report PackCheck::Run(const std::filesystem::path& archive,
                                 const std::filesystem::path& packFile, std::string slug) {
    // Made outside the try block, so the faults found before an exception are still there in the
    // handler.
    Checker checker(archive, std::move(slug));
    try {
        checker.Run(packFile);
    } catch (const std::exception& e) {
        // Added as a fault so that a check that broke off cannot pass for one with an empty fault
        // list; the summary is set here because Close was not reached.
        checker.report.faults.push_back(std::string("the check stopped: ") + e.what());
        checker.report.summary = archive.filename().string() + ": not checked";
    }
    return checker.report;
}

}  // namespace QuizController
