#pragma once
// Builds the object skeleton every UIView relies on, and the few plain controls the screens are
// made of. Call it inside a Scene::BuildScope, so that the view's behaviours wake only once the
// caller has added them and filled in their fields.
#include <string>

#include "platform/scene/Colour.h"
#include "platform/scene/TextAlignment.h"
#include "platform/scene/Vec2.h"
#include "ui/AnimatedTransitionType.h"
#include "ui/TransitionType.h"

namespace Platform {
class Button;
class GameObject;
class Image;
class Scene;
class Text;
}  // namespace Platform

namespace UIToolkit::UI {
class UISegue;
class UIView;
}  // namespace UIToolkit::UI

namespace App {

class ViewBuilder {
  public:
    // The reference screen every view is laid out on (portrait).
    static constexpr Platform::Vec2 ScreenSize{1536, 2048};

    struct Parts {
        Platform::GameObject* view = nullptr;      // carries the Camera; add the UIView here
        Platform::GameObject* canvas = nullptr;    // "Canvas": Canvas, ResolutionScaler, Raycaster,
                                                   // CanvasGroup
        Platform::GameObject* content = nullptr;   // "Canvas/ViewContent", screen-sized; slides
        Platform::GameObject* safeArea = nullptr;  // "Canvas/ViewContent/SafeArea", screen-sized
    };

    // A view named `name` as the last child of `parent` (the storyboard object; null: top level),
    // drawn at camera `depth`. It starts with its camera, canvas and tap receiver enabled: the
    // storyboard hides it on the first frame.
    static Parts MakeView(Platform::Scene& scene, Platform::GameObject* parent,
                          const std::string& name, float depth);

    // A plain (picture-less) rectangle with rounded corners; `at` is its centre in the parent.
    static Platform::Image& Panel(Platform::GameObject& parent, const std::string& name,
                                  Platform::Vec2 at, Platform::Vec2 size, Platform::Colour colour,
                                  float cornerRadius = 0);
    // A card lifted off `parent` by its soft shadow `drop` below it: "Shadow" (never what a tap
    // lands on) and then "Card", both centred on `at`. Returns the card, for the caller to fill.
    static Platform::Image& ShadowedCard(Platform::GameObject& parent, Platform::Vec2 at,
                                         Platform::Vec2 size, float cornerRadius = 80,
                                         float drop = 22);
    // A dialog's two answers: in the card's child "Buttons", centred `y` above the card's centre,
    // "CancelButton" titled "No" and then "ActionButton" titled "Yes", `height` tall, side by
    // side in a two-column grid. The titles are what a dialog renames the answers through.
    struct AnswerRow {
        Platform::Button* cancel = nullptr;
        Platform::Button* action = nullptr;
        Platform::Text* cancelTitle = nullptr;
        Platform::Text* actionTitle = nullptr;
    };
    static AnswerRow YesNoRow(Platform::GameObject& card, float y, float height);
    // A screen-sized rectangle; with blocksTaps it swallows taps on everything below it.
    static Platform::Image& Backdrop(Platform::GameObject& parent, const std::string& name,
                                     Platform::Colour colour, bool blocksTaps);
    static Platform::Text& Label(
        Platform::GameObject& parent, const std::string& name, const std::string& text,
        Platform::Vec2 at, Platform::Vec2 size, float fontSize, Platform::Colour colour,
        bool bold = false,
        Platform::TextAlignment alignment = Platform::TextAlignment::MiddleCentre);
    // A rounded button with a centred bold title in its child "Label" (the Text is what the
    // button's title is changed through).
    static Platform::Button& TextButton(Platform::GameObject& parent, const std::string& name,
                                        const std::string& title, Platform::Vec2 at,
                                        Platform::Vec2 size, Platform::Colour face,
                                        Platform::Colour titleColour, float fontSize = 64);
    // An animated segue from `from` to `target` (null for a dismiss), as a child named `name`.
    static UIToolkit::UI::UISegue& Segue(Platform::GameObject& from, const std::string& name,
                                         UIToolkit::UI::TransitionType type,
                                         UIToolkit::UI::UIView* target, float seconds = 0.4f,
                                         UIToolkit::UI::AnimatedTransitionType animation =
                                             UIToolkit::UI::AnimatedTransitionType::fade);
};

}  // namespace App
