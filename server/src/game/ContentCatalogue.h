#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class Database;

// The packs, questions and quiz-of-the-day questions of <content>/catalogue.json, checked against
// what the game can show, and written into the store on start so that ids stay stable across
// restarts and content updates.
class ContentCatalogue {
  public:
    struct Question {
        std::string id;
        std::string answer;
        std::string imageName;
    };

    struct Pack {
        std::string id;
        std::string name;
        std::string slug;
        std::string otherName;
        std::string description;
        std::int64_t price = 0;
        std::int64_t hintCoin = 0;
        std::int64_t hintAdvertiseCoin = 0;
        bool starter = false;
        // A pack that names no language is English, as every pack was before packs had one.
        std::string language = "en";
        std::vector<Question> questions;
    };

    struct QuizQuestion {
        std::string id;
        std::string answer;
        std::string imageName;
        std::int64_t reward = 0;
    };

    // Throws std::runtime_error naming the file, the entry and the fault.
    static ContentCatalogue Load(const std::filesystem::path& contentDir);
    static ContentCatalogue Parse(std::string_view text);

    // Upserts everything in one transaction; entries that left the catalogue are kept for the
    // answers that refer to them but no longer offered.
    void Store(Database& db) const;

    // Files the catalogue names that are not under contentDir (archives, pictures).
    std::vector<std::string> MissingFiles(const std::filesystem::path& contentDir) const;

    // Whether the board can lay the answer out: words of the language's upper-case letters
    // separated by single blanks, at most 15 letters (characters, not bytes), every character
    // within the 24 slots of the board's two rows.
    static bool IsPlayableAnswer(std::string_view answer, std::string_view language = "en");

    const std::vector<Pack>& Packs() const { return packs_; }
    const std::vector<QuizQuestion>& QuizQuestions() const { return quiz_; }

  private:
    std::vector<Pack> packs_;
    std::vector<QuizQuestion> quiz_;
};
