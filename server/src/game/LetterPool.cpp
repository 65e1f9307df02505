/*
 * Builds the shuffled letter tiles for a question. Letters cuts UTF-8 text into characters and
 * serves both the answer and the alphabets; For tops the answer's letters up with fillers to the
 * size TileCount gives, then shuffles them. All random draws come from one generator seeded with
 * the question id, so equal id, answer and language give equal tiles.
 */
#include "game/LetterPool.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "game/SplitMix64.h"

namespace {

// 64-bit FNV-1a. The multiplication wraps modulo 2^64, and reading bytes as unsigned keeps those
// above 127 from being sign-extended. The result seeds the saved boards' shuffle, so a hash that
// varies between builds, as std::hash may, would not do.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

constexpr std::string_view Latin = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// English keeps A to Z in this order, so its pools are the ones the server always sent.
const std::map<std::string, std::string, std::less<>>& Alphabets() {
    // The order of the letters matters as much as the set: a filler is picked by its position, so
    // moving or inserting a letter changes the boards of that language.
    static const std::map<std::string, std::string, std::less<>> alphabets = {
        {"en", std::string(Latin)},
        {"fr", std::string(Latin) + "ÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ"},
        {"de", std::string(Latin) + "ÄÖÜ"},
        {"es", std::string(Latin) + "ÁÉÍÑÓÚÜ"},
        {"pt", std::string(Latin) + "ÁÀÂÃÇÉÊÍÓÔÕÚ"},
        {"it", std::string(Latin) + "ÀÈÉÌÍÎÒÓÙÚ"},
        {"ru", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
    };
    return alphabets;
}

}  // namespace

// 12 letters give 16 tiles and 13 give 24. An answer of 30 letters gets 30 tiles and no filler, so
// no letter is dropped.
std::size_t LetterPool::TileCount(std::size_t letters) {
    if (letters <= 12) return 16;
    return std::max(letters, MaxTiles);
}

// A lead byte opens a new entry and continuation bytes are appended to it, so the two bytes of É
// become one tile. Just the blank is left out; a hyphen or an apostrophe becomes a tile like a
// letter.
std::vector<std::string> LetterPool::Letters(std::string_view answer) {
    std::vector<std::string> letters;
    for (std::size_t i = 0; i < answer.size(); ++i) {
        const auto byte = static_cast<unsigned char>(answer[i]);
        // A continuation byte (10xxxxxx) belongs to the character before it.
        if ((byte & 0xC0) == 0x80 && !letters.empty()) {
            letters.back() += answer[i];
        } else if (answer[i] != ' ') {
            letters.emplace_back(1, answer[i]);
        }
    }
    return letters;
}

const std::vector<std::string>& LetterPool::Alphabet(std::string_view language) {
    // Split once, on the first call, and kept for the life of the process, so the returned
    // references stay valid. The empty list below is static for the same reason.
    static const auto split = [] {
        std::map<std::string, std::vector<std::string>, std::less<>> letters;
        for (const auto& [code, text] : Alphabets()) letters.emplace(code, Letters(text));
        return letters;
    }();
    static const std::vector<std::string> none;
    const auto found = split.find(language);
    return found == split.end() ? none : found->second;
}

std::vector<std::string> LetterPool::For(std::string_view questionId, std::string_view answer,
                                         std::string_view language) {
    std::vector<std::string> tiles = Letters(answer);
    const auto& fillers =
        Alphabet(language).empty() ? Alphabet(DefaultLanguage) : Alphabet(language);
    // Fillers are drawn first and the shuffle goes on with the same generator. Swapping the two
    // steps, or adding a draw between them, would change every board.
    SplitMix64 random(Fnv1a(questionId));
    const std::size_t count = TileCount(tiles.size());
    while (tiles.size() < count) tiles.push_back(fillers[random.Below(fillers.size())]);
    // Fisher-Yates shuffle from the end. TileCount gives at least 16, so tiles is not empty here
    // and size() - 1 cannot wrap around.
    for (std::size_t i = tiles.size() - 1; i > 0; --i) {
        std::swap(tiles[i], tiles[random.Below(i + 1)]);
    }
    return tiles;
}
