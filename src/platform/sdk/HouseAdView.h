#pragma once
// Draws the house-ad network's ads: the full-screen card of the ad on screen (its picture, its
// title, the countdown of a rewarded video and the close button) and the banner strip at the
// bottom. It presents every ad the network shows while it exists and follows the network each
// frame, so a card goes as soon as its ad closes.
#include <string>

#include "platform/scene/Behaviour.h"

namespace Platform {

class Button;
class GameObject;
class HouseAd;
class Image;
class Text;

class HouseAdView : public Behaviour {
  public:
    // Scene values.
    GameObject* card = nullptr;  // the card's view object, shown only while an ad is on screen
    Image* picture = nullptr;
    Text* title = nullptr;
    Text* countdown = nullptr;
    Button* closeButton = nullptr;
    Button* pictureButton = nullptr;
    GameObject* banner = nullptr;  // the banner's view object

    static std::string CountdownText(const HouseAd& ad);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Sync();
    const HouseAd* shown_ = nullptr;
};

}  // namespace Platform
