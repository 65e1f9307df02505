/*
 * Builds the card for signing in or creating an account, hidden until the SignInSheet component
 * shows it. Field makes each captioned input, and Build stacks three of them above the message
 * line and the buttons. The component keeps pointers to the fields, labels and submit button, and
 * the button clicks call back into it. It lives on an object of its own, apart from what is drawn,
 * so hiding the card does not switch the component off.
 */
#include "app/SignInSheetScene.h"

#include <string>

#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "core/Translations.h"
#include "net/SignInSheet.h"
#include "platform/input/TextField.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"

namespace App {

using namespace Platform;

namespace {

// Shared by the captions, the input boxes and the submit button, so their edges line up.
constexpr float FieldWidth = 1100;
// DejaVu Sans's average advance of the letters of an e-mail address, in ems.
constexpr float AverageGlyphWidth = 0.6f;

// A caption over a white box; a tap on the box gives the field the keyboard.
TextField& Field(GameObject& parent, const std::string& name, const std::string& caption, float y,
                 const std::string& placeholder, bool masked) {
    GameObject& row = parent.AddChild(name + "Row");
    row.localPosition = {0, y, 0};
    row.size = {FieldWidth, 220};
    ViewBuilder::Label(row, "Caption", caption, {0, 70}, {FieldWidth, 70}, 46, UiPalette::InkSoft,
                       true, TextAlignment::MiddleLeft)
        .wrap = false;
    // The coloured panel is the frame: the white one laid on it is 12 smaller each way, which
    // leaves a border 6 wide. The frame also takes the taps, and so it carries both the text field
    // and the button.
    Image& border =
        ViewBuilder::Panel(row, name, {0, -40}, {FieldWidth, 130}, UiPalette::LavenderDeep, 24);
    border.raycastTarget = true;
    ViewBuilder::Panel(border.gameObject(), "Inside", {0, 0}, {FieldWidth - 12, 118},
                       Colour::White(), 20)
        .raycastTarget = false;
    Text& label =
        ViewBuilder::Label(border.gameObject(), "Text", "", {0, 0}, {FieldWidth - 60, 110}, 54,
                           UiPalette::Ink, false, TextAlignment::MiddleLeft);
    label.wrap = false;
    label.clip = true;
    TextField& field = border.gameObject().AddComponent<TextField>();
    // About as many characters of an address as the box holds; the clip keeps wide ones inside.
    field.visibleCharacters =
        static_cast<std::size_t>(label.gameObject().size.x / (label.fontSize * AverageGlyphWidth));
    field.label = &label;
    // Translated once, while the field is built; nothing here does it again if the language
    // changes later.
    field.placeholder = QuizCore::Tr(placeholder);
    field.masked = masked;
    field.textColour = UiPalette::Ink;
    field.placeholderColour = Colour::Hex(0x6E6E80);  // 4.9:1 on white
    border.gameObject().AddComponent<Button>().onClick.Add([&field] { field.Focus(); });
    return field;
}

}  // namespace

QuizController::SignInSheet& SignInSheetScene::Build(Scene& scene, GameObject& parent) {
    Scene::BuildScope build(scene);
    auto& sheet = scene.CreateObject("SignInSheet").AddComponent<QuizController::SignInSheet>();
    GameObject& root = parent.AddChild("SignInSheetView");
    root.size = ViewBuilder::ScreenSize;
    // The component shows and hides the sheet through this one object, as the veil, the card and
    // everything on it are below it.
    sheet.sheet = &root;
    ViewBuilder::Backdrop(root, "Veil", Colour::Black().WithAlpha(0.6f), true);
    GameObject& card = ViewBuilder::ShadowedCard(root, {0, 0}, {1320, 1560}, 70).gameObject();

    sheet.title = &ViewBuilder::Label(card, "Title", QuizController::SignInSheet::SignInTitle,
                                      {0, 660}, {1200, 120}, 80, UiPalette::Ink, true);
    sheet.title->wrap = false;
    sheet.kindLabel = &ViewBuilder::Label(card, "Kind", "with Facebook", {0, 565}, {1200, 70}, 50,
                                          UiPalette::InkSoft, true);
    sheet.kindLabel->wrap = false;

    // The fields stand 230 apart with rows 220 high, so 10 is left between them.
    sheet.nameField = &Field(card, "Name", "Name", 380, "The name other players see", false);
    // The field sits on the frame, whose parent is the row with the caption; switching the row
    // therefore hides or shows both. An extra level between frame and row in Field would break
    // this.
    sheet.nameRow = sheet.nameField->gameObject().parent();
    sheet.emailField = &Field(card, "Email", "E-mail", 150, "you@example.com", false);
    sheet.passwordField = &Field(card, "Password", "Password", -80, "At least 8 characters", true);
    // Set for the password alone; the name and e-mail fields keep the TextField's own limit.
    sheet.passwordField->maxBytes = 128;

    // Unlike the title and the kind, it does not have wrapping turned off, so a longer message can
    // run over more than one line.
    sheet.message = &ViewBuilder::Label(card, "Message", "", {0, -250}, {1200, 110}, 46,
                                        UiPalette::CoralDeep, true);

    Button& submit =
        ViewBuilder::TextButton(card, "Submit", QuizController::SignInSheet::SignInTitle, {0, -400},
                                {FieldWidth, 150}, UiPalette::LeafDeep, UiPalette::OnColour, 60);
    submit.onClick.Add([&sheet] { sheet.SubmitClickEvent(); });
    sheet.submitButton = &submit;
    // Depends on TextButton naming its text object "Label"; the lookup here and the one for the
    // switch button have to change along with that name.
    sheet.submitLabel = submit.gameObject().FindInDescendants("Label")->GetComponent<Text>();
    // Starts with the title of the other mode: the sheet opens as a sign-in, so this button offers
    // to create an account. It and Cancel cover -550 to -10 and 10 to 550, together as wide as the
    // fields.
    Button& change =
        ViewBuilder::TextButton(card, "Switch", QuizController::SignInSheet::CreateTitle,
                                {-280, -600}, {540, 130}, UiPalette::Sky, UiPalette::Ink, 42);
    change.onClick.Add([&sheet] { sheet.SwitchClickEvent(); });
    sheet.switchLabel = change.gameObject().FindInDescendants("Label")->GetComponent<Text>();
    ViewBuilder::TextButton(card, "Cancel", "Cancel", {280, -600}, {540, 130}, UiPalette::CoralDeep,
                            UiPalette::OnColour, 50)
        .onClick.Add([&sheet] { sheet.CancelClickEvent(); });
    root.SetActive(false);
    return sheet;
}

}  // namespace App
