/*
 * Publishes the scene's tutorial holder through a static pointer, claimed in Awake and released in
 * both OnDestroy and the destructor, so that the pointer does not outlive the object.
 */
#include "board/TutorialManager.h"

#include "platform/loop/StaticState.h"

namespace QuizView {

TutorialManager* TutorialManager::instance = nullptr;

namespace {
const Platform::StaticState::Reset registered{[] { TutorialManager::instance = nullptr; }};
}  // namespace

TutorialManager::~TutorialManager() {
    Platform::StaticState::Release(instance, this);
}

void TutorialManager::Awake() {
    Platform::StaticState::Claim(instance, this);
}

void TutorialManager::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

}  // namespace QuizView
