#pragma once
// The advertising manager with the deployment's ad ids, and what the house-ad network draws: the
// full-screen card of a rewarded video or interstitial (the promoted pack's picture and name, the
// countdown, the close button) and the banner strip at the bottom of the screen.
namespace Platform {
class HouseAdView;
class Scene;
}  // namespace Platform
class GoolgeAdsManager;

namespace App {

class HouseAdScene {
  public:
    HouseAdScene() = delete;

    // Over every screen and the dialog, below the connection notice and the busy indicator.
    static constexpr float CardDepth = 80;
    // Over the screens, below the dialog.
    static constexpr float BannerDepth = 45;

    struct Parts {
        GoolgeAdsManager* manager = nullptr;
        Platform::HouseAdView* view = nullptr;
    };

    static Parts Build(Platform::Scene& scene);
};

}  // namespace App
