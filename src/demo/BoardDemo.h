#pragma once
// A handful of sample questions on the real game screen and play controller: one word, two words,
// a 15-letter word, a question with preset letters and used-up tiles, and one resumed with a word
// already solved. Used by the board demo program and by the screen tests that script it; the
// scene (the screen, its controller, its sounds) is built by the game's scene code and handed in.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/QuizPacksController.h"
#include "core/PackageData.h"
#include "core/QuestionData.h"
#include "platform/loop/Routine.h"
#include "platform/render/Picture.h"

namespace Platform {
class Scene;
}  // namespace Platform
namespace QuizController {
class GameplayController;
}
namespace QuizView {
class GameSceneView;
class QuestionCharacter;
}  // namespace QuizView

namespace Diagnostics {

class BoardDemo {
  public:
    static constexpr const char* PackSlug = "board-demo";

    // Plays on the screen and controller already built on `scene` (their Start not yet run) and
    // writes the demo pack (question file and pictures) into the data directory; `placeholder`
    // stands in for a picture the content lacks. The scene and its loop must outlive the demo.
    BoardDemo(Platform::Scene& scene, QuizView::GameSceneView& view,
              QuizController::GameplayController& controller,
              const std::filesystem::path& imagesDir,
              std::function<Platform::Picture()> placeholder);
    ~BoardDemo();
    BoardDemo(const BoardDemo&) = delete;
    BoardDemo& operator=(const BoardDemo&) = delete;

    static std::vector<std::shared_ptr<QuizCore::QuestionData>> SampleQuestions();
    // content/build/images beside the assets directory.
    static std::filesystem::path DefaultImagesDir();

    // Opens the pack at sample question `first`, as the pack screen does: the question list from
    // its file, then the question at the pack's progress.
    void Enter(int first = 0);
    // Back to the pack's start, for the window demo's next round.
    void Restart();

    QuizView::GameSceneView& view() const { return *view_; }
    QuizController::GameplayController& controller() const { return *controller_; }
    const std::shared_ptr<QuizCore::PackageData>& pack() const { return pack_; }
    Platform::Scene& scene() const { return scene_; }

    // True once the current question is on the board and taps are taken.
    bool Ready() const;
    bool Finished() const;
    // The tile holding the letter that belongs in the lowest free slot, or null when the board is
    // full or no tile holds it.
    QuizView::QuestionCharacter* NextRightTile() const;
    // The tile showing this letter that a tap would place, or null.
    QuizView::QuestionCharacter* TileWith(const std::string& letter) const;

    // Plays every question: taps the right letters 0.3 s apart; `shot` is called with a name at
    // the start of each question and just after its right answer.
    Platform::Routine AutoPlay(std::function<void(const std::string&)> shot);

  private:
    void WritePack();

    Platform::Scene& scene_;
    std::filesystem::path imagesDir_;
    QuizController::QuizPacksController catalogue_;
    QuizView::GameSceneView* view_ = nullptr;
    QuizController::GameplayController* controller_ = nullptr;
    std::shared_ptr<QuizCore::PackageData> pack_;
    Platform::Picture packPicture_;
    std::function<Platform::Picture()> placeholder_;
};

}  // namespace Diagnostics
