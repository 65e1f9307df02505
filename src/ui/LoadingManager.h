#pragma once
// The busy indicator shown while the game waits for the server. There is no counter: the last
// EnableLoading call wins, so hiding it twice, or when it is not shown, is harmless.
#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class GameObject;
}

class LoadingManager : public Platform::Behaviour {
  public:
    static LoadingManager* instance;

    Platform::GameObject* loadingOject = nullptr;

    void EnableLoading(bool value);

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const Platform::CloneMap& map) override;

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};
