#pragma once
// What a player would meet in a pack, found before the pack goes out: its archive unpacked by the
// game's own extractor with the game's limits, its pictures counted and decoded as the game does,
// and its questions laid on the board as the game lays them. For operators, through the
// marlowen-pack-check program; the shipped content passes it.
#include <filesystem>
#include <string>
#include <vector>

namespace QuizController {

class PackCheck {
  public:
    PackCheck() = delete;

    struct Report {
        // One line a fault, in the order: pack file, questions, archive, pictures.
        std::vector<std::string> faults;
        // The closing line: what was checked, or how many faults there were.
        std::string summary;
        bool ok() const { return faults.empty(); }
    };

    // The pictures' size the game is made for, and how far a side may stray from it.
    static constexpr int PictureSide = 512;
    static constexpr int MinPictureSide = 384;
    static constexpr int MaxPictureSide = 768;
    static constexpr int MinQuestions = 12;
    static constexpr int MaxQuestions = 30;
    // The letter pool holds 24 tiles; the server keeps room in it for filler letters.
    static constexpr int MaxAnswerLetters = 15;

    // `packFile` is a server content directory's catalogue.json (the pack of `slug` in it), one
    // pack of such a catalogue, or a pack source of the content tool (content/packs/<slug>.json).
    // An empty `slug` is the archive's name without ".zip". Never throws; the archive and the
    // pack file are only read, the unpacking goes to a temporary directory that is removed.
    static Report Run(const std::filesystem::path& archive, const std::filesystem::path& packFile,
                      std::string slug = {});
};

}  // namespace QuizController
