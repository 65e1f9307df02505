/*
 * Builds the settings screen from top to bottom at fixed heights and connects it to the pack list
 * in both directions. Each control does two things: its click or change calls a method of the
 * SettingsView component, and the controls whose state or text can change are also stored in that
 * component's pointers. The sign-in buttons and the signed-in panel take the same place on the
 * screen, and the signed-in one starts switched off. Starting values are set before the listeners
 * are added, so building the screen does not run the settings handlers. The pack list must exist
 * beforehand, since one segue is hung on it and the other leads to it.
 */
#include "app/SettingsScene.h"

#include <string>

#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "catalogue/QuizPacksView.h"
#include "engage/SettingsView.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "ui/UISegue.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

// Height of the header's centre above the middle of the screen; the bar's upward reach is worked
// out from it in Build.
constexpr float HeaderY = 890;
constexpr float HeaderBarBelow = 110;  // the bar's reach below the header's centre
constexpr float RowWidth = 1240;
constexpr float RowHeight = 140;
constexpr Colour FacebookBlue = Colour::Hex(0x1459B8);  // white text on it reads at 6.4:1

// A labelled row with a check box on its right; the box's fill is the toggle's graphic.
Toggle& SwitchRow(GameObject& parent, const std::string& name, const std::string& title, float y) {
    // The toggle sits on the row object and the row takes the raycast, while the box and its
    // layers do not, so a tap anywhere on the row switches it, not just one on the box.
    Image& row =
        ViewBuilder::Panel(parent, name, {0, y}, {RowWidth, RowHeight}, UiPalette::Card, 40);
    row.raycastTarget = true;
    GameObject& object = row.gameObject();
    // The title's box runs from -590 to 190, which starts it 30 inside the row's left edge at -620
    // and ends it well before the check box at 465.
    ViewBuilder::Label(object, "Title", title, {-200, 0}, {780, 120}, 62, UiPalette::Ink, true,
                       TextAlignment::MiddleLeft)
        .wrap = false;
    Image& box =
        ViewBuilder::Panel(object, "Box", {520, 0}, {110, 110}, UiPalette::LavenderDeep, 24);
    box.raycastTarget = false;
    // A 90 square on the 110 box leaves a frame 10 wide, which stays visible whether the fill is
    // shown or not.
    Image& inner =
        ViewBuilder::Panel(box.gameObject(), "Inner", {0, 0}, {90, 90}, UiPalette::Card, 18);
    inner.raycastTarget = false;
    // The fill is the toggle's graphic; the white mark on it comes and goes with it.
    Image& fill =
        ViewBuilder::Panel(inner.gameObject(), "Fill", {0, 0}, {90, 90}, UiPalette::LeafDeep, 18);
    fill.raycastTarget = false;
    ViewBuilder::Label(fill.gameObject(), "Check", "\u2713", {0, 0}, {90, 90}, 70, Colour::White(),
                       true)
        .wrap = false;
    Toggle& toggle = object.AddComponent<Toggle>();
    toggle.graphic = &fill;
    // Rows start switched on, and silently; a row that should start off has to be changed by the
    // caller before it adds its listener.
    toggle.SetIsOnWithoutNotify(true);
    return toggle;
}

// Keeps one text size, 56, for the sign-in, sign-out and link buttons.
Button& RowButton(GameObject& parent, const std::string& name, const std::string& title, Vec2 at,
                  Vec2 size, Colour face, Colour ink) {
    return ViewBuilder::TextButton(parent, name, title, at, size, face, ink, 56);
}

}  // namespace

SettingsScene::Parts SettingsScene::Build(Scene& scene, GameObject* parent, float depth,
                                          QuizView::QuizPacksView& packList) {
    Scene::BuildScope build(scene);
    Parts parts;
    const ViewBuilder::Parts view = ViewBuilder::MakeView(scene, parent, "SettingsView", depth);
    // The listeners below hold a reference to this component and run after Build has returned, so
    // it must live as long as the controls that call it.
    auto& settings = view.view->AddComponent<QuizView::SettingsView>();
    parts.view = &settings;
    GameObject& area = *view.safeArea;
    parts.safeArea = &area;

    Image& backdrop = ViewBuilder::Backdrop(area, "Background", UiPalette::Sky, true);
    backdrop.picture = UiArt::Art("background");
    // With a picture the colour goes to white so that it does not tint the art; without one the
    // sky colour stays as the background.
    if (backdrop.picture) backdrop.colour = Colour::White();

    // --- header ---
    GameObject& header = area.AddChild("Header");
    header.localPosition = {0, HeaderY, 0};
    header.size = {1536, 200};
    // The bar reaches the screen's top edge: no strip of the backdrop shows above it.
    const float barTop = ViewBuilder::ScreenSize.y / 2 - HeaderY;
    ViewBuilder::Panel(header, "Bar", {0, (barTop - HeaderBarBelow) / 2},
                       {1536, barTop + HeaderBarBelow}, UiPalette::Card.WithAlpha(0.94f), 0)
        .raycastTarget = true;
    Button& back = ViewBuilder::TextButton(header, "Back", "\u2190", {-640, 0}, {150, 130},
                                           UiPalette::Sky, UiPalette::Ink, 70);
    back.onClick.Add([&settings] { settings.BackClickEvent(); });
    ViewBuilder::Label(header, "Title", "Settings", {0, 0}, {800, 120}, 84, UiPalette::Ink, true)
        .wrap = false;

    // --- switches, language and score ---
    settings.soundToggle = &SwitchRow(area, "SoundRow", "Sound effects", 680);
    settings.soundToggle->onValueChanged.Add(
        [&settings](bool on) { settings.SoundToggleEvent(on); });
    settings.notificationToggle = &SwitchRow(area, "NotificationRow", "Notifications", 525);
    settings.notificationToggle->onValueChanged.Add(
        [&settings](bool on) { settings.NotificationToggleEvent(on); });
    settings.motionToggle = &SwitchRow(area, "MotionRow", "Reduce motion", 370);
    // SwitchRow leaves its toggle on, but reduced motion starts off. Done before the listener is
    // added, and without notifying, so MotionToggleEvent is not called by it.
    settings.motionToggle->SetIsOnWithoutNotify(false);
    settings.motionToggle->onValueChanged.Add(
        [&settings](bool on) { settings.MotionToggleEvent(on); });
    {
        // The whole row is the button: each tap moves on to the next language.
        Image& row = ViewBuilder::Panel(area, "LanguageRow", {0, 215}, {RowWidth, RowHeight},
                                        UiPalette::Card, 40);
        row.raycastTarget = true;
        ViewBuilder::Label(row.gameObject(), "Title", "Language", {-310, 0}, {560, 120}, 62,
                           UiPalette::Ink, true, TextAlignment::MiddleLeft)
            .wrap = false;
        // Starts empty and is left for the component to fill. Title and value meet at -30 without
        // overlapping, and the value ends at 530, just before the arrow's box at 540.
        settings.languageTxt =
            &ViewBuilder::Label(row.gameObject(), "Value", "", {250, 0}, {560, 120}, 62,
                                UiPalette::LavenderDeep, true, TextAlignment::MiddleRight);
        settings.languageTxt->wrap = false;
        ViewBuilder::Label(row.gameObject(), "Next", "\u203A", {570, 0}, {60, 120}, 80,
                           UiPalette::LavenderDeep, true)
            .wrap = false;
        // The button is put on the row object, which takes the raycast, rather than on the arrow.
        row.gameObject().AddComponent<Button>().onClick.Add(
            [&settings] { settings.LanguageClickEvent(); });
    }
    Image& scorePill =
        ViewBuilder::Panel(area, "ScorePill", {0, 92}, {640, 96}, UiPalette::Card, 48);
    scorePill.raycastTarget = false;
    settings.scoreTxt = &ViewBuilder::Label(scorePill.gameObject(), "Score", "Score : 0", {0, 0},
                                            {600, 86}, 54, UiPalette::Ink, true);
    settings.scoreTxt->wrap = false;

    // --- account: the sign-in buttons, or the name and the sign-out ---
    GameObject& login = area.AddChild("LoginButtons");
    login.localPosition = {0, -110, 0};
    login.size = {RowWidth, 330};
    RowButton(login, "Facebook", "Sign in with Facebook", {0, 80}, {RowWidth, RowHeight},
              FacebookBlue, UiPalette::OnColour)
        .onClick.Add([&settings] { settings.FacebookClickEvent(); });
    RowButton(login, "Google", "Sign in with Google", {0, -80}, {RowWidth, RowHeight},
              UiPalette::SkyDeep, UiPalette::OnColour)
        .onClick.Add([&settings] { settings.GoogleClickEvent(); });
    settings.loginBtns = &login;

    GameObject& logout = area.AddChild("LogOut");
    logout.localPosition = {0, -110, 0};
    logout.size = {RowWidth, 330};
    Image& namePill =
        ViewBuilder::Panel(logout, "NamePill", {0, 80}, {RowWidth, RowHeight}, UiPalette::Card, 40);
    namePill.raycastTarget = false;
    ViewBuilder::Label(namePill.gameObject(), "Caption", "Signed in", {-330, 0}, {520, 120}, 58,
                       UiPalette::LeafDeep, true, TextAlignment::MiddleLeft)
        .wrap = false;
    // The signed-in name (the Facebook controller's label too) over the account's e-mail address.
    parts.profileName = &ViewBuilder::Label(namePill.gameObject(), "Name", "", {260, 24}, {660, 70},
                                            50, UiPalette::Ink, true, TextAlignment::MiddleRight);
    parts.profileName->wrap = false;
    settings.profileName = parts.profileName;
    settings.profileEmail =
        &ViewBuilder::Label(namePill.gameObject(), "Email", "", {260, -36}, {660, 50}, 36,
                            UiPalette::InkSoft, false, TextAlignment::MiddleRight);
    settings.profileEmail->wrap = false;
    RowButton(logout, "SignOut", "Sign out", {0, -80}, {RowWidth, RowHeight}, UiPalette::CoralDeep,
              UiPalette::OnColour)
        .onClick.Add([&settings] { settings.LogOutClickEvent(); });
    // The screen starts as signed out: this panel is off and the sign-in buttons are left on.
    logout.SetActive(false);
    settings.logOutBtn = &logout;

    // --- links: two to a row ---
    const float half = (RowWidth - 40) / 2;
    const float left = -(half + 40) / 2, right = (half + 40) / 2;
    // A link is a row of this table, its click a pointer to a SettingsView method taking no
    // arguments; a new link needs just one more entry with a free position.
    struct Link {
        const char* name;
        const char* title;
        Vec2 at;
        void (QuizView::SettingsView::*click)();
    };
    const Link links[] = {
        {"QuizOfTheDay",
         "Quiz of the day",
         {left, -400},
         &QuizView::SettingsView::QuizOfTheDayClickEvent},
        {"Rate", "Rate the game", {right, -400}, &QuizView::SettingsView::RateClickEvent},
        {"Share", "Share", {left, -555}, &QuizView::SettingsView::ShareClickEvent},
        {"Contact", "Contact us", {right, -555}, &QuizView::SettingsView::ContactClickEvent},
        {"Privacy",
         "Privacy policy",
         {left, -710},
         &QuizView::SettingsView::PrivacyPolicyClickEvent},
        {"Terms", "Terms of use", {right, -710}, &QuizView::SettingsView::TermsOfUseClickEvent},
    };
    for (const Link& link : links) {
        // Copied out so that the lambda holds the pointer by value. The table is local to Build
        // and gone by the time a button is tapped, so capturing `link` by reference would dangle.
        const auto click = link.click;
        RowButton(area, link.name, link.title, link.at, {half, 140}, UiPalette::LavenderDeep,
                  UiPalette::OnColour)
            .onClick.Add([&settings, click] { (settings.*click)(); });
    }

    // Its top edge is at -825, clear of the last links, which end at -780. It takes no raycast, so
    // it does not catch taps while shown.
    Image& notice =
        ViewBuilder::Panel(area, "ShareNotice", {0, -890}, {1100, 130}, UiPalette::Ink, 65);
    notice.raycastTarget = false;
    ViewBuilder::Label(notice.gameObject(), "Text", QuizView::SettingsView::ShareNoticeText, {0, 0},
                       {1040, 110}, 52, UiPalette::OnColour, true)
        .wrap = false;
    settings.shareNotice = &notice.gameObject();

    // Added after the controls so that it lies over them; it starts fully transparent.
    settings.blackImgObj =
        &ViewBuilder::Backdrop(area, "BlackOverlay", Colour::Black().WithAlpha(0), false);

    // Each segue hangs on the view it leaves, so this one belongs to the pack list's object and
    // the next to the settings view. Both swap the views rather than stacking one on the other.
    packList.segueSettingsView = &ViewBuilder::Segue(packList.gameObject(), "SegueSettingsView",
                                                     TransitionType::swap, &settings);
    settings.segueQuizPacksView =
        &ViewBuilder::Segue(*view.view, "SegueQuizPacksView", TransitionType::swap, &packList);
    return parts;
}

}  // namespace App
