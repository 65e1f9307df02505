/*
 * Assembles screens from nested GameObjects: MakeView lays down the skeleton, and the other
 * builders hang controls under whichever object they are given. Panel is the base of the drawn
 * shapes, so cards, backdrops and button faces are all its rectangles, while Label supplies the
 * text. Positions are centre offsets in the units of ScreenSize, with y growing upwards. Some
 * parts are looked up again by child name, so those names must stay in step between builders.
 */
#include "app/ViewBuilder.h"

#include <algorithm>

#include "app/UiPalette.h"
#include "core/Translations.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/ResolutionScaler.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "ui/UISegue.h"

namespace App {

using namespace Platform;

namespace {

// The lip under a button's face: the face colour darkened, so the button reads as pressable.
Colour Darker(Colour c) {
    // Alpha is left alone, so a translucent face gets an equally translucent lip; a channel of 0.5
    // becomes 0.36.
    return {c.r * 0.72f, c.g * 0.72f, c.b * 0.72f, c.a};
}

}  // namespace

ViewBuilder::Parts ViewBuilder::MakeView(Scene& scene, GameObject* parent, const std::string& name,
                                         float depth) {
    // This scope ends on return, so a caller that still has to add the UIView and set its fields
    // needs a scope of its own around the call.
    Scene::BuildScope build(scene);
    Parts parts;
    parts.view = &scene.CreateObject(name, parent);
    parts.view->size = ScreenSize;
    parts.view->AddComponent<Camera>().depth = depth;

    parts.canvas = &parts.view->AddChild("Canvas");
    parts.canvas->AddComponent<Canvas>();
    parts.canvas->AddComponent<ResolutionScaler>().referenceResolution = ScreenSize;
    parts.canvas->AddComponent<Raycaster>();
    parts.canvas->AddComponent<CanvasGroup>();

    parts.content = &parts.canvas->AddChild("ViewContent");
    parts.content->size = ScreenSize;
    parts.safeArea = &parts.content->AddChild("SafeArea");
    parts.safeArea->size = ScreenSize;
    return parts;
}

Image& ViewBuilder::Panel(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                          Colour colour, float cornerRadius) {
    GameObject& o = parent.AddChild(name);
    o.localPosition = {at.x, at.y, 0};
    o.size = size;
    Image& image = o.AddComponent<Image>();
    image.colour = colour;
    image.cornerRadius = cornerRadius;
    return image;
}

Image& ViewBuilder::ShadowedCard(GameObject& parent, Vec2 at, Vec2 size, float cornerRadius,
                                 float drop) {
    // Added before the card so that it comes first among the siblings. With y 100 and a drop of 22
    // the shadow is centred at 78.
    Panel(parent, "Shadow", {at.x, at.y - drop}, size, UiPalette::Shadow, cornerRadius)
        .raycastTarget = false;
    return Panel(parent, "Card", at, size, UiPalette::Card, cornerRadius);
}

ViewBuilder::AnswerRow ViewBuilder::YesNoRow(GameObject& card, float y, float height) {
    GameObject& buttons = card.AddChild("Buttons");
    buttons.localPosition = {0, y, 0};
    buttons.size = {1100, height};
    GridLayout& row = buttons.AddComponent<GridLayout>();
    // Two 500-wide cells and the 60 gap take 1060 of the row's 1100. The grid places the cells,
    // which is why both buttons are passed a position of {0, 0}.
    row.cellSize = {500, height};
    row.spacing = {60, 0};
    row.columnCount = 2;
    AnswerRow answers;
    answers.cancel = &TextButton(buttons, "CancelButton", "No", {0, 0}, {500, height},
                                 UiPalette::CoralDeep, UiPalette::OnColour, 72);
    answers.action = &TextButton(buttons, "ActionButton", "Yes", {0, 0}, {500, height},
                                 UiPalette::LeafDeep, UiPalette::OnColour, 72);
    // Relies on TextButton naming its title child "Label"; rename it in both places or the lookup
    // finds nothing to take the Text from.
    answers.cancelTitle = answers.cancel->gameObject().Find("Label")->GetComponent<Text>();
    answers.actionTitle = answers.action->gameObject().Find("Label")->GetComponent<Text>();
    return answers;
}

Image& ViewBuilder::Backdrop(GameObject& parent, const std::string& name, Colour colour,
                             bool blocksTaps) {
    Image& image = Panel(parent, name, {0, 0}, ScreenSize, colour);
    image.raycastTarget = blocksTaps;
    return image;
}

Text& ViewBuilder::Label(GameObject& parent, const std::string& name, const std::string& text,
                         Vec2 at, Vec2 size, float fontSize, Colour colour, bool bold,
                         TextAlignment alignment) {
    GameObject& o = parent.AddChild(name);
    o.localPosition = {at.x, at.y, 0};
    o.size = size;
    Text& t = o.AddComponent<Text>();
    // The untranslated text is kept beside the translation that is shown, so the original wording
    // is still at hand after Tr has run.
    t.sourceText = text;
    t.text = QuizCore::Tr(text);
    t.fontSize = fontSize;
    // A longer translation shrinks to stay in its box rather than run over its neighbours.
    t.minFontSize = fontSize * 0.6f;
    t.colour = colour;
    t.font = bold ? "DejaVuSans-Bold" : "DejaVuSans";
    t.alignment = alignment;
    return t;
}

Button& ViewBuilder::TextButton(GameObject& parent, const std::string& name,
                                const std::string& title, Vec2 at, Vec2 size, Colour face,
                                Colour titleColour, float fontSize) {
    // The shorter side sets the rounding, so wide buttons don't get oversized corners. For a 500
    // by 200 button the radius is 60 and the lip 16; below a height of 75 the lip stays at its
    // minimum of 6.
    const float radius = std::min(size.x, size.y) * 0.3f;
    const float lip = std::max(6.0f, size.y * 0.08f);
    Image& base = Panel(parent, name, at, size, Darker(face), radius);
    GameObject& button = base.gameObject();
    // Raising the face by half the lip lines its top edge up with the base and leaves the whole
    // lip showing underneath. At height 200 the face is 184 tall and centred at 8, so it spans -84
    // to 100 over a base spanning -100 to 100.
    Panel(button, "Face", {0, lip / 2}, {size.x, size.y - lip}, face, radius);
    // Shares the face's offset and height so the title is centred on the face, not on the base,
    // with 20 units kept free at each side.
    Label(button, "Label", title, {0, lip / 2}, {size.x - 40, size.y - lip}, fontSize, titleColour,
          true);
    // The Button goes on the base object, the parent of "Face" and "Label", so callers can reach
    // the title from the button's own object.
    return button.AddComponent<Button>();
}

UIToolkit::UI::UISegue& ViewBuilder::Segue(Platform::GameObject& from, const std::string& name,
                                           UIToolkit::UI::TransitionType type,
                                           UIToolkit::UI::UIView* target, float seconds,
                                           UIToolkit::UI::AnimatedTransitionType animation) {
    // The segue gets an object of its own under `from`, so one source can hold several, told apart
    // by name.
    auto& segue = from.AddChild(name).AddComponent<UIToolkit::UI::UISegue>();
    segue.transitionType = type;
    segue.targetView = target;
    segue.animatedTransition = true;
    segue.animatedTransitionType = animation;
    segue.transitionTime = seconds;
    return segue;
}

}  // namespace App
