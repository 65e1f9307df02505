#pragma once
// Draws the house-ad network's ads: the full-screen card of the ad on screen (its picture, its
// title, the countdown of a rewarded video and the close button) and the banner strip at the
// bottom. It presents every ad the network shows while it exists and follows the network each
// frame, so a card goes as soon as its ad closes.
#include <functional>
#include <string>
#include <string_view>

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
    // Puts the card's own words into the player's language; they stay as written without it.
    std::function<std::string(std::string_view)> words;

    // In English; the card shows it through `words`.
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
