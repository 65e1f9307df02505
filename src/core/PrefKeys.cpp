#include "core/PrefKeys.h"

namespace QuizCore {

std::string PrefKeys::InAppCoins(int row) {
    return InAppCoinsPrefix + std::to_string(row);
}

std::string PrefKeys::QuizRevealPart(int tile) {
    return QuizRevealPartPrefix + std::to_string(tile);
}

std::string PrefKeys::PackCompletionPaid(const std::string& userId, const std::string& packId) {
    return PackCompletionPaidPrefix + userId + "/" + packId;
}

}  // namespace QuizCore
