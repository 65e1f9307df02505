/*
 * Publishes the manager through a static pointer from Awake until OnDestroy, and shows or hides
 * the busy indicator by switching its object active.
 */
#include "ui/LoadingManager.h"

#include "platform/loop/StaticState.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"

LoadingManager* LoadingManager::instance = nullptr;

const Platform::StaticState::Reset LoadingManager::registered{&LoadingManager::Reset};

void LoadingManager::Reset() {
    instance = nullptr;
}

void LoadingManager::Awake() {
    Platform::StaticState::Claim(instance, this);
}

void LoadingManager::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void LoadingManager::EnableLoading(bool value) {
    if (loadingOject) loadingOject->SetActive(value);
}

// Keeps a cloned manager from switching the original's indicator instead of its own copy.
void LoadingManager::RemapReferences(const Platform::CloneMap& map) {
    loadingOject = map(loadingOject);
}
