/*
 * Publishes the scene's tutorial holder through a static pointer: Awake sets it, and destruction
 * clears it only if it still names this object, so a newer holder stays reachable.
 */
#include "board/TutorialManager.h"

#include "platform/StaticState.h"

namespace QuizView {

TutorialManager* TutorialManager::instance = nullptr;

namespace {
const bool registered =
    Platform::StaticState::Register([] { TutorialManager::instance = nullptr; });
}  // namespace

TutorialManager::~TutorialManager() {
    if (instance == this) instance = nullptr;
}

void TutorialManager::Awake() {
    instance = this;
}

void TutorialManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace QuizView
