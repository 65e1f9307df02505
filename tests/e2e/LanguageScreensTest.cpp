// Every screen in every language the game speaks, against the real server: each screen (and each
// state of a screen that shows other texts: the dialog's messages, the rate panels, the notice,
// the sign-in sheet) is drawn once per language, and no text may run past its label's box or be
// cut off. One render each and no waiting, so that it stays quick on a small machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/GameCompletePopUp.h"
#include "board/GamePlayPopUp.h"
#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/GameLanguage.h"
#include "core/PackageListData.h"
#include "core/PrefKeys.h"
#include "core/Translations.h"
#include "e2e/ServerGameTest.h"
#include "engage/BuyCoinsView.h"
#include "engage/DailyRewardView.h"
#include "engage/RateAppPopUp.h"
#include "engage/SettingsView.h"
#include "net/InternetPopUp.h"
#include "net/SignInSheet.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Text.h"
#include "platform/store/Prefs.h"
#include "play/DownloadProgressView.h"
#include "play/GameplayController.h"
#include "ui/ModalView.h"
#include "ui/UIView.h"

namespace {

using QuizCore::Translations;
using UIToolkit::UI::UIView;

// Draws the running game's screens in one language after another and gathers the texts that the
// renderer reports as overflowing. The first test switches the language, brings up one view at a
// time with ShowOnly, puts it through its states where it has several, and calls Check, which adds
// to faults_; the verdict falls once, after the last language. The second test taps the settings
// row as a player would and reads the labels and the saved preference. Both wait for the pack list
// before they begin.
class LanguageScreensTest : public Testing::ServerGameTest {
  protected:
    std::vector<UIView*> Views() const {
        std::vector<UIView*> views;
        for (std::size_t i = 0; i < app_->scene().rootCount(); ++i) {
            for (UIView* view : app_->scene().GetRoot(i).GetComponentsInChildren<UIView>(true))
                views.push_back(view);
        }
        return views;
    }
    // Goes through the roots in order, each root's own name before its descendants', and returns
    // the first match, or null when there is none. A name used more than once, such as Title, has
    // to be looked up under its own screen.
    Platform::GameObject* Named(std::string_view name) const {
        for (std::size_t i = 0; i < app_->scene().rootCount(); ++i) {
            Platform::GameObject& root = app_->scene().GetRoot(i);
            if (root.name() == name) return &root;
            if (auto* found = root.FindInDescendants(name)) return found;
        }
        return nullptr;
    }
    // A null argument matches no view, so it hides them all.
    void ShowOnly(UIView* shown) {
        for (UIView* view : Views()) view->SetVisible(view == shown);
    }
    // Draws the scene as it stands and notes every text that runs out of its box.
    void Check(const std::string& language, const std::string& screen) {
        ++renders_;
        // Layout is applied by hand because Check does not step the loop between a change of text
        // and the render.
        app_->scene().ApplyLayout();
        Platform::Renderer& renderer = *app_->host().renderer();
        renderer.Render(app_->scene());
        for (const Platform::Renderer::TextDraw& text : renderer.DrawnTexts()) {
            // Covered text is passed over, so whatever is to be measured has to be in front when
            // Check is called.
            if (text.covered || !text.overflows) continue;
            faults_.push_back(language + ", " + screen + ": \"" + text.text + "\"");
        }
    }

    // One entry per overflowing text, in the form: de, SettingsView: "the text". They are kept and
    // not asserted on the spot, so one run names the trouble in all languages.
    std::vector<std::string> faults_;
    int renders_ = 0;
};

TEST_F(LanguageScreensTest, NoTextRunsOutOfItsBoxOnAnyScreenInAnyLanguage) {
    TutorialDone();
    TodaysRewardTaken();
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 10)) << "the pack list never came";
    // The pack list's row of packs in other languages shows too.
    auto& packs = QuizCore::PackageListData::allPackageList;
    ASSERT_FALSE(packs.empty());
    // With one pack marked Russian, every round but the Russian one has a pack in another language
    // for that row to stand for.
    packs.front()->language = "ru";
    app.packList().otherLanguagesOpen = false;

    // The dialog's texts: the messages that fill it, each with its buttons.
    struct Dialog {
        std::string message, action, cancel;
    };
    const std::vector<Dialog> dialogs = {
        {QuizView::SettingsView::SignOutMessage, "Yes", "No"},
        {QuizView::SettingsView::CoinsNotSavedMessage, "Okay", ""},
        {QuizController::QuizPacksController::StorageFullMessage, "OK", ""},
        {QuizController::QuizPacksController::LoadFailedMessage, "Try again", ""},
        {QuizController::GameplayController::DownloadFailedMessage, "Okay", ""},
        {QuizController::GameplayController::NoRoomMessage, "Okay", ""},
        {QuizController::GameplayController::PendingUnlockMessage, "Okay", ""},
        {QuizController::GameplayController::QuestionsNotLoadedMessage, "Okay", ""},
        {QuizController::GameplayController::BadPackNameMessage, "Okay", ""},
        {QuizController::GameplayController::PackRefusedMessage, "Okay", ""},
        {QuizView::QuizPacksView::QuizOfDaySolvedMessage, "Okay", ""},
        {QuizView::QuizPacksView::QuitMessage, "Yes", "No"},
        {QuizView::PackDetailsView::NoCoinsMessage, "Okay", ""},
        {"The server's certificate could not be verified.", "Okay", ""},
        {"This link could not be opened.\nIts address is on your clipboard:\n", "Okay", ""},
    };

    for (const QuizCore::GameLanguage::Offered& offered : QuizCore::GameLanguage::Languages()) {
        const std::string language = offered.code;
        Translations::Retranslate(app.scene(), language);
        // The arranging goes by the language, so it has to follow the switch. The score after it
        // gives its line five digits to find room for.
        app.catalogue().ArrangeByLanguage();
        app.settings().ScoreUpdateEvent(12345);
        app.RunFor(1.0 / 60);  // the screens write their own texts in their next frame

        for (UIView* view : Views()) {
            ShowOnly(view);
            const std::string name = view->gameObject().name();
            if (dynamic_cast<RateAppPopUp*>(view)) {
                // One panel at a time, as the player meets them.
                for (const char* panel : {"RatePopup", "RateShowPopup", "EmailPopUp"}) {
                    Platform::GameObject* shown = Named(panel);
                    ASSERT_NE(shown, nullptr) << panel;
                    for (const char* other : {"RatePopup", "RateShowPopup", "EmailPopUp"})
                        Named(other)->SetActive(other == panel);
                    Check(language, name + "/" + panel);
                }
            } else if (auto* modal = dynamic_cast<QuizView::ModalView*>(view)) {
                for (const Dialog& dialog : dialogs) {
                    modal->DisplayModalView(dialog.message, dialog.action, dialog.cancel, nullptr);
                    // The test runs no frame between opening the dialog and drawing it, so full
                    // size is set directly and not left to be reached over time.
                    modal->gameObject().localScale = {1, 1, 1};
                    Check(language, name + " \"" + dialog.message + "\"");
                }
            } else {
                Check(language, name);
            }
        }
        ShowOnly(&app.gameScreen());
        // The sentence is joined from two translated pieces with the number between them; in
        // English its second line reads: You won 2000 coins.
        const std::string winMessage = Translations::Get("You have completed the pack!\nYou won ") +
                                       "2000" + Translations::Get(" coins.");
        app.gameScreen().completePopUp->DisplayPopUp(winMessage);
        app.gameScreen().completePopUp->gameObject().localScale = {1, 1, 1};
        Check(language, "pack complete");
        // Shrunk to nothing again, or the pop-up would still stand in the next render and could
        // cover the tip, whose text Check would then pass over.
        app.gameScreen().completePopUp->gameObject().localScale = {0, 0, 0};
        // The tutorial's word for a wrong letter, over the pool.
        QuizView::GameSceneView& board = app.gameScreen();
        ASSERT_NE(board.tutorialTip, nullptr);
        Translations::Show(board.tutorialTipText, QuizView::GameSceneView::WrongLetterTip);
        board.tutorialTip->SetActive(true);
        Check(language, "tutorial tip");
        board.tutorialTip->SetActive(false);

        // With all views hidden, the notice, the sheet and the ad are switched on one at a time,
        // and off again so that none is left in the next one's render.
        ShowOnly(nullptr);
        if (auto* notice = InternetPopUp::instance) {
            Platform::GameObject* found = Named("ConnectionNotice");
            ASSERT_NE(found, nullptr);
            Platform::GameObject& object = *found;
            object.SetActive(true);
            Translations::Show(notice->title, InternetPopUp::OfflineTitle);
            Translations::Show(notice->message, InternetPopUp::OfflineMessage);
            Check(language, "offline notice");
            Translations::Show(notice->title, InternetPopUp::UnreachableTitle);
            // The finished message, address included, comes from a function, so it is written to
            // the text directly.
            notice->message->text = InternetPopUp::UnreachableMessage(
                "http://play.marlowen.example:8080/brennick_admin/api_v1_0/");
            Check(language, "server notice");
            object.SetActive(false);
        }
        // The sheet and the ad are optional: where the scene has no object of that name, the check
        // is left out and the test goes on.
        if (Platform::GameObject* sheet = Named("SignInSheetView")) {
            sheet->SetActive(true);
            Check(language, "sign-in sheet");
            sheet->SetActive(false);
        }
        if (Platform::GameObject* ad = Named("HouseAdCard")) {
            ad->SetActive(true);
            Check(language, "house ad");
            ad->SetActive(false);
        }
    }
    std::string all;
    for (const std::string& fault : faults_) all += "\n  " + fault;
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " texts out of their boxes:" << all;
    // An empty list proves little if hardly anything was drawn, so more than 84 renders are
    // required. The dialog alone, with its fifteen messages, brings fifteen per language.
    EXPECT_GT(renders_, 7 * 12);
}

// The settings row steps through the languages: the screen, and every other, speaks the chosen
// one at once, the pack list puts that language's new packs first, and the choice is kept.
TEST_F(LanguageScreensTest, TheSettingsRowChangesTheLanguageOfTheWholeGameAtOnce) {
    TutorialDone();
    TodaysRewardTaken();
    // Set before the start so that the row begins at English; the two taps below then lead to
    // French and German.
    Platform::Prefs::SetString(QuizCore::PrefKeys::Language, "en");
    App::GameApp& app = Start(true);
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 10)) << "the pack list never came";
    bool opened = false;
    // Tries the tap again on each pass until one lands; opened then stays true, so the button is
    // not tapped a second time.
    ASSERT_TRUE(
        RunUntil([&] { return opened = opened || Tap(*app.packList().settingsButton); }, 10));
    ASSERT_TRUE(
        RunUntil([&] { return app.settings().IsVisible() && app.settings().InputActive(); }, 3));
    app.RunFor(1.1);
    QuizView::SettingsView& settings = app.settings();
    ASSERT_NE(settings.languageTxt, nullptr);
    EXPECT_EQ(settings.languageTxt->text, "English");
    Platform::GameObject* row = Named("LanguageRow");
    ASSERT_NE(row, nullptr);
    Platform::GameObject* title = Named("SettingsView")->FindInDescendants("Title");
    ASSERT_NE(title, nullptr);

    // The row itself has to take the tap; if something else did, the failure gives that object's
    // path. The test runs no frames before the checks that follow, so the new language must show
    // at once.
    Platform::GameObject* hit = app.scene().Input().TapObject(*row);
    ASSERT_EQ(hit, row) << (hit ? hit->Path() : "nothing");
    EXPECT_EQ(settings.languageTxt->text, "Fran\u00E7ais");
    EXPECT_EQ(title->GetComponent<Platform::Text>()->text, "R\u00E9glages");
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // "Score : ", in French too.
    EXPECT_EQ(settings.scoreTxt->text.rfind("Score : ", 0), 0u);
    EXPECT_EQ(Platform::Prefs::GetString(QuizCore::PrefKeys::Language), "fr");
    app.RunFor(0.5);
    Shot("settings-language-fr.png");

    ASSERT_TRUE(Tap(*row));
    EXPECT_EQ(settings.languageTxt->text, "Deutsch");
    EXPECT_EQ(title->GetComponent<Platform::Text>()->text, "Einstellungen");
    // Screens not on show follow too.
    Platform::GameObject* newPacks = Named("NewPacksHeader");
    ASSERT_NE(newPacks, nullptr);
    EXPECT_EQ(newPacks->FindInDescendants("Title")->GetComponent<Platform::Text>()->text,
              "Neue Pakete");
    EXPECT_EQ(Platform::Prefs::GetString(QuizCore::PrefKeys::Language), "de");
    // The starter packs are English: in German they wait behind the other languages' button.
    app.RunFor(0.1);
    if (!QuizCore::PackageListData::allPackageList.empty()) {
        EXPECT_TRUE(app.packList().otherLanguagesRow->activeSelf());
        EXPECT_NE(app.packList().otherLanguagesLabel->text.find("anderen Sprachen"),
                  std::string::npos);
    }
}

}  // namespace
