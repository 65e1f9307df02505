#pragma once
// One coin that flies from where the screen puts it to the header's coin counter and pays its
// coins as it lands: the five coins of a right answer and the coin of a finished pack.
#include "platform/loop/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Vec3.h"

namespace Platform {
class Image;
}

namespace QuizView {

class GameSceneView;

class CoinAnimation : public Platform::Behaviour {
  public:
    // Scene values.
    GameSceneView* gameSceneView = nullptr;
    // Starts transparent and fades in before it flies.
    bool isLast = false;
    // The pack completion coin: keeps its size when started and posts the balance on landing.
    bool isGameOverCoin = false;
    Platform::Image* coinImage = nullptr;

    // World position of the coin counter (the parent of the screen's coinsTxt).
    Platform::Vec3 targetPosition{};
    int earnCoins = 0;
    float delayTime = 0;
    int soundBeatIndex = 0;

    static constexpr double FlightTime = 0.5;
    static constexpr double ShrinkTime = 0.53;
    static constexpr float FlightScale = 2.0f;
    static constexpr float LandingScale = 0.75f;

    void Awake() override;
    void OnDestroy() override;

    // Shows the coin and starts its flight after `delayAnim` s; it pays totalCoins on landing.
    void SetTotalCoins(int totalCoins, float delayAnim, int soundIndex);
    Platform::Routine StartAnimaion();
    void SoundPlay();
    void BoomComplete();
};

}  // namespace QuizView
