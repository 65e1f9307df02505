/*
 * Joins a prefix and an index in plain unpadded decimal, so row 12 gives InAppCoins12.
 */
#include "core/PrefKeys.h"

namespace QuizCore {

std::string PrefKeys::InAppCoins(int row) {
    return InAppCoinsPrefix + std::to_string(row);
}

std::string PrefKeys::QuizRevealPart(int tile) {
    return QuizRevealPartPrefix + std::to_string(tile);
}

}  // namespace QuizCore
