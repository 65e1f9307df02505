#pragma once

#include <filesystem>
#include <string>

// A small content directory of the shape the content tool builds: three packs (two of them
// starters), two quiz-of-the-day questions and placeholder archives and pictures.
//   pack 1 "animals" (starter): 101 CAT, 102 DOG, 103 HORSE
//   pack 2 "food" (starter): 201 APPLE PIE, 202 BREAD
//   pack 3 "space" (price 40): 301..308, eight questions
//   quiz: 9001 SUN (25 coins), 9002 RAIN (30 coins)
// A fourth, starter pack "bulk" of bulkQuestions questions (ids 4001...) is added on request.
//   pack 7 "zoo_ru" (price 20, language "ru"): 701 КОШКА, 702 БОЖЬЯ КОРОВКА; the others name
//   no language (English)
class TestContent {
  public:
    static void Write(const std::filesystem::path& dir, int bulkQuestions = 0);

    // The placeholder bytes written for a file, so tests can compare what is served.
    static std::string Bytes(const std::string& relative);
    static std::string SpaceAnswer(int index);  // answers of pack 3, index 0..7
};
