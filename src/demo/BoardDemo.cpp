/*
 * Builds a small fixed question pack, writes it into the data directory and plays it on the real
 * board screen. The constructor publishes its own catalogue, writes the pack and shows it; Enter
 * then loads the questions at a chosen progress, and AutoPlay taps tiles through the scene's
 * input. NextRightTile reads the board afresh on each call, so the play loop keeps no record of
 * its taps. Current package, package list and coins are static game state that the demo
 * overwrites.
 */
#include "demo/BoardDemo.h"

#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "board/AnswerCharacters.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "board/SlotLayout.h"
#include "core/BoardText.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Picture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"
#include "play/GameplayController.h"

namespace Diagnostics {

using QuizCore::QuestionData;
using QuizView::BoardText;

namespace {

// sequence needs one entry per letter with spaces left out, so TEDDY BEAR has nine and its B
// stands at index 5. solvedLetters may not exceed the letter count.
struct Sample {
    const char* answer;
    const char* picture;  // pack folder / file of content/build/images
    const char* fillers;
    std::vector<std::string> sequence;  // preset letters, "" free
    std::vector<int> reveal;
    int solvedLetters;  // leading letters saved as a solved word
};

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"CAT", "animals/cat.jpg", "OPSUHKR", {}, {0, 0, 0, 0}, 0},
        {"POLAR BEAR", "animals/polar_bear.jpg", "UTNIKM", {}, {0, 0, 0, 0}, 0},
        {"WATERMELONSLICE", "food/watermelon.jpg", "DPRUGHYBK", {}, {0, 0, 0, 0}, 0},
        {"TEDDY BEAR",
         "home/teddy_bear.jpg",
         "SOLUW",
         {"T", "", "", "", "", "B", "", "", ""},
         {1, 0, 0, 1},
         0},
        {"ICE CREAM", "food/ice_cream.jpg", "SNOWLT", {}, {0, 1, 0, 0}, 3},
    };
    return samples;
}

// A fixed shuffle, so the demo's pools are the same on every run and every platform.
void Shuffle(std::vector<std::string>& items, std::uint32_t seed) {
    // Walks from the back and swaps each place with one at or before it, so no tile is lost or
    // doubled. The unsigned seed wraps at 32 bits the same way everywhere, and the shift drops its
    // low bits, which repeat quickly in such a generator.
    for (std::size_t i = items.size(); i > 1; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(items[i - 1], items[(seed >> 8) % i]);
    }
}

std::string FileName(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::vector<std::shared_ptr<QuestionData>> BoardDemo::SampleQuestions() {
    std::vector<std::shared_ptr<QuestionData>> questions;
    std::uint32_t id = 9100;
    for (const Sample& s : Samples()) {
        auto q = std::make_shared<QuestionData>();
        q->question_id = std::to_string(++id);
        q->question_image =
            std::string("https://cdn.marlowen.example/") + PackSlug + "/" + FileName(s.picture);
        q->question_image_name = FileName(s.picture);
        q->answer = s.answer;
        std::vector<std::string> letters;
        for (const std::string& c : BoardText::Characters(s.answer)) {
            if (BoardText::IsWhiteSpace(c)) continue;
            letters.push_back(c);
            q->correct_answer.push_back(c);
            // Each entry starts as its own index in text, "0", "1", "2" for CAT; size() is read
            // before the push.
            q->sequence_fit.push_back(std::to_string(q->sequence_fit.size()));
        }
        q->sequence =
            s.sequence.empty() ? std::vector<std::string>(letters.size(), "") : s.sequence;
        std::vector<std::string> pool = letters;
        for (const std::string& c : BoardText::Characters(s.fillers)) pool.push_back(c);
        Shuffle(pool, id);
        // A preset letter came from a hint, whose tile is used up.
        for (const std::string& preset : q->sequence) {
            if (preset.empty()) continue;
            for (std::string& tile : pool) {
                if (tile == preset) {
                    tile = "?";
                    break;
                }
            }
        }
        // Marks the leading letters as placed and uses up one tile for each. ICE CREAM gets I, C,
        // E in both lists, and as each search stops at its first match, the second C and E stay in
        // the pool for CREAM.
        for (int i = 0; i < s.solvedLetters; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            q->sequence[at] = letters[at];
            q->sequence_fit[at] = letters[at];
            for (std::string& tile : pool) {
                if (tile == letters[at]) {
                    tile = "?";
                    break;
                }
            }
        }
        q->randomize_character = pool;
        q->reveal_part = s.reveal;
        questions.push_back(q);
    }
    return questions;
}

std::filesystem::path BoardDemo::DefaultImagesDir() {
    return Platform::Files::AssetsDir().parent_path() / "content" / "build" / "images";
}

BoardDemo::BoardDemo(Platform::Scene& scene, QuizView::GameSceneView& view,
                     QuizController::GameplayController& controller,
                     const std::filesystem::path& imagesDir,
                     std::function<Platform::Picture()> placeholder)
    : scene_(scene),
      imagesDir_(imagesDir.empty() ? DefaultImagesDir() : imagesDir),
      view_(&view),
      controller_(&controller),
      placeholder_(std::move(placeholder)) {
    QuizController::QuizPacksController::instace = &catalogue_;
    WritePack();

    if (auto picture =
            Platform::Picture::Load(imagesDir_.parent_path() / "package_images" / "party.jpg")) {
        packPicture_ = *picture;
    }
    view_->PackageDetailEvent(pack_, packPicture_, QuizController::QuizPacksController::YourPacks);
    QuizCore::UserData::coins = 120;
    view_->CoinUpdateEvent(QuizCore::UserData::coins);
}

// Clears the pointer only while it still names this demo's catalogue, so one set since by other
// code stays.
BoardDemo::~BoardDemo() {
    if (QuizController::QuizPacksController::instace == &catalogue_) {
        QuizController::QuizPacksController::instace = nullptr;
    }
}

// Makes a new pack object on each call and points the static state at it, so a copy of the pack
// taken before a Restart still refers to the old one.
void BoardDemo::WritePack() {
    pack_ = std::make_shared<QuizCore::PackageData>();
    pack_->package_id = "900";
    pack_->package_name = "Picture Mix";
    pack_->package_slug = PackSlug;
    pack_->is_unlocked = 1;
    pack_->hint_advertise_coin = 10;
    const auto questions = SampleQuestions();
    pack_->total_question = static_cast<int>(questions.size());
    QuizCore::PackageListData::yourPackageList = {pack_};
    QuizCore::UserGameData::currentPackage = pack_;

    const auto folder = Platform::Files::DataDir() / PackSlug;
    Platform::Files::MakeDirectories(folder);
    for (const Sample& s : Samples()) {
        const auto target = folder / FileName(s.picture);
        // A picture already in the folder is kept, whatever its content.
        if (Platform::Files::Exists(target)) continue;
        std::optional<std::string> bytes = Platform::Files::ReadAll(imagesDir_ / s.picture);
        if (!bytes) {
            // Without the built content the question still plays, on a placeholder picture.
            Platform::Log::Error("board demo: no picture " + (imagesDir_ / s.picture).string());
            bytes = placeholder_().EncodeJpeg();
        }
        Platform::Files::WriteAtomic(target, *bytes);
    }
    QuizCore::RunReader("board demo",
                        [&] { SaveFile::SaveDefaultQuizQuestion(PackSlug, questions); });
}

// first becomes the pack's progress, counted from 0, so 3 opens TEDDY BEAR. It is set before
// GetPackageQuestions, which opens the question at that progress.
void BoardDemo::Enter(int first) {
    pack_->total_attemping = first;
    // As the pack's tile does when it is tapped.
    view_->PackageDetailEvent(pack_, packPicture_, QuizController::QuizPacksController::YourPacks);
    QuizCore::UserGameData::currentPackage = pack_;
    controller_->getAllData = [] {};
    controller_->GetPackageQuestions(pack_, 1);
}

// Leaves the screen before the files change, then deletes the question file so that the questions
// return to their starting state. Enter comes last because it works on the new pack_.
void BoardDemo::Restart() {
    view_->Back();
    Platform::Files::Delete(SaveFile::NamedPath(PackSlug, ".json"));
    WritePack();
    Enter(0);
}

// A current question alone is not enough: a running transition or a ManageCharacterSet call still
// due on the view also counts as not ready, which holds back AutoPlay's first tap.
bool BoardDemo::Ready() const {
    return scene_.Input().enabled() && view_->currentQuestionData &&
           !QuizView::GameSceneView::isTransition &&
           !Platform::IsInvoking(view_, "ManageCharacterSet");
}

// With five questions this turns true at progress 5. An empty list makes it true at once, so the
// questions must be loaded before AutoPlay starts.
bool BoardDemo::Finished() const {
    return pack_->total_attemping >=
           static_cast<int>(QuizCore::PackageQuestion::packageQuestionList.size());
}

// Takes the first usable match in the view's order; with two E tiles, the second is found once the
// first has been tapped.
QuizView::QuestionCharacter* BoardDemo::TileWith(const std::string& letter) const {
    for (QuizView::QuestionCharacter* tile : view_->questionCharacters) {
        if (tile->shown() && !tile->isClick && !tile->isHintUse && tile->currentChar == letter)
            return tile;
    }
    return nullptr;
}

// Finds through SlotLayout which letter belongs in the first free slot, then asks TileWith for it.
// With C placed in CAT, that slot wants A, so an A tile comes back.
QuizView::QuestionCharacter* BoardDemo::NextRightTile() const {
    const std::vector<QuizView::AnswerCharacters*> free = view_->GetQuestionSlot();
    if (free.empty()) return nullptr;
    for (const QuizView::SlotLayout::Placement& placed :
         QuizView::SlotLayout::Place(view_->wordList, view_->answerCharArray)) {
        if (placed.slot == free.front()->index) return TileWith(placed.character);
    }
    return nullptr;
}

Platform::Routine BoardDemo::AutoPlay(std::function<void(const std::string&)> shot) {
    int question = 0;
    while (!Finished()) {
        co_await Platform::WaitUntil([this] { return Ready() || Finished(); });
        if (Finished()) break;
        // Compared by address only: g++ 12 can destroy what a co_await's temporary captures twice,
        // so the wait below holds no owning copy.
        const QuestionData* current = view_->currentQuestionData.get();
        ++question;
        co_await Platform::WaitForSeconds(0.3);
        if (shot) shot("board-demo-" + std::to_string(question) + "-start");
        // Looks again after each tap, so a tap must have filled its slot within the 0.3 s or the
        // same letter is tried again.
        while (QuizView::QuestionCharacter* tile = NextRightTile()) {
            scene_.Input().TapObject(tile->gameObject());
            co_await Platform::WaitForSeconds(0.3);
        }
        co_await Platform::WaitForSeconds(0.4);
        if (shot) shot("board-demo-" + std::to_string(question) + "-right");
        // Without this wait the solved question could still pass as Ready and be counted and
        // played a second time.
        co_await Platform::WaitUntil(
            [this, current] { return Finished() || view_->currentQuestionData.get() != current; });
    }
}

}  // namespace Diagnostics
