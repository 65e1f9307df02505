#pragma once
// The scene's storyboard: the holder of every view, with the splash (a LoadingView showing the
// game's title and a spinner) as its initial view. The splash fades over to the view the caller
// builds, a few seconds after start.
#include <functional>

namespace Platform {
class GameObject;
class Scene;
}  // namespace Platform

namespace UIToolkit::UI {
class LoadingView;
class UISegue;
class UIStoryboard;
class UIView;
}  // namespace UIToolkit::UI

namespace App {

class StoryboardScene {
  public:
    struct Parts {
        Platform::GameObject* object = nullptr;  // "Storyboard"; every view goes below it
        UIToolkit::UI::UIStoryboard* storyboard = nullptr;
        UIToolkit::UI::LoadingView* loadingView = nullptr;
        UIToolkit::UI::UISegue* segueQuizPacks = nullptr;  // may be re-set before the first frame
    };

    // Views are drawn at these camera depths; presenting on top raises a view one above its source.
    static constexpr float SplashDepth = 0;
    static constexpr float ScreenDepth = 1;

    // `buildViews` runs inside the same build scope, with the storyboard object to build the
    // other views under, and returns the view the splash leads to (none: the splash stays).
    static Parts Build(
        Platform::Scene& scene,
        const std::function<UIToolkit::UI::UIView*(Platform::GameObject&)>& buildViews,
        float splashSeconds = 2);
};

}  // namespace App
