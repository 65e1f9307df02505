#include "game/LetterPool.h"

#include <algorithm>
#include <cstdint>

#include "game/SplitMix64.h"

namespace {

std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

}  // namespace

std::size_t LetterPool::TileCount(std::size_t letters) {
    if (letters <= 12) return 16;
    return std::max(letters, MaxTiles);
}

std::vector<std::string> LetterPool::Letters(std::string_view answer) {
    std::vector<std::string> letters;
    for (char c : answer) {
        if (c != ' ') letters.emplace_back(1, c);
    }
    return letters;
}

std::vector<std::string> LetterPool::For(std::string_view questionId, std::string_view answer) {
    std::vector<std::string> tiles = Letters(answer);
    SplitMix64 random(Fnv1a(questionId));
    const std::size_t count = TileCount(tiles.size());
    while (tiles.size() < count) tiles.emplace_back(1, static_cast<char>('A' + random.Below(26)));
    for (std::size_t i = tiles.size() - 1; i > 0; --i) {
        std::swap(tiles[i], tiles[random.Below(i + 1)]);
    }
    return tiles;
}
