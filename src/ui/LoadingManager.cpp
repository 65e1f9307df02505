/*
 * Publishes the current indicator through a static pointer, set in Awake and cleared in OnDestroy,
 * and switches its object on or off.
 */
#include "ui/LoadingManager.h"

#include "platform/CloneMap.h"
#include "platform/GameObject.h"
#include "platform/StaticState.h"

LoadingManager* LoadingManager::instance = nullptr;

const bool LoadingManager::registered = Platform::StaticState::Register(&LoadingManager::Reset);

void LoadingManager::Reset() {
    instance = nullptr;
}

void LoadingManager::Awake() {
    instance = this;
}

void LoadingManager::OnDestroy() {
    // Another manager may have taken over the pointer in its own Awake, and must keep it.
    if (instance == this) instance = nullptr;
}

void LoadingManager::EnableLoading(bool value) {
    if (loadingOject) loadingOject->SetActive(value);
}

void LoadingManager::RemapReferences(const Platform::CloneMap& map) {
    loadingOject = map(loadingOject);
}
