// Cost of one frame of the game screen with its largest board (24 slots, 24 tiles, every one of
// them and the four reveal tiles tweening) as a ratio to an empty frame of the loop timed
// alongside it, without drawing and with headless drawing; and the cost of building that board
// (ManageCharacterSet), also as a ratio to the empty frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/BoardAudio.h"
#include "app/BoardScene.h"
#include "board/AnswerCharacters.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/UserGameData.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Host.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneTweens.h"
#include "platform/store/Files.h"
#include "play/GameplayController.h"

using namespace Platform;
using Clock = std::chrono::steady_clock;

namespace {

// Row 1 takes the first word and its blank (12 slots), row 2 the second word (12 slots).
constexpr const char* LargestAnswer = "ABCDEFGHIJK LMNOPQRSTUVW";

std::shared_ptr<QuizCore::QuestionData> LargestQuestion() {
    auto q = std::make_shared<QuizCore::QuestionData>();
    q->question_id = "bench";
    q->question_image = "bench.jpg";
    q->answer = LargestAnswer;
    for (char c : std::string(LargestAnswer)) {
        if (c == ' ') continue;
        q->sequence.push_back("");
        q->sequence_fit.push_back("0");
        q->randomize_character.push_back(std::string(1, c));
    }
    q->randomize_character.push_back("Z");
    q->reveal_part = {0, 0, 0, 0};
    return q;
}

// A loop and a scene, optionally with the game screen on its largest board and drawing headless.
struct Bench {
    explicit Bench(bool board, bool draw) : loop(ClockKind::Virtual, 60), scene(loop) {
        if (draw)
            host = std::make_unique<Host>(loop, scene,
                                          HostOptions{VideoMode::Headless, 0, 0, "bench", false});
        if (!board) {
            loop.Step();
            return;
        }
        {
            Scene::BuildScope build(scene);
            view = App::BoardScene::Build(scene, nullptr, 1).gameSceneView;
            App::BoardScene::BuildController(scene, *view);
            App::BoardAudio::Build(scene, sound);
        }
        loop.Step();  // the screen spawns its slots and tiles
        auto pack = std::make_shared<QuizCore::PackageData>();
        pack->package_slug = "bench";
        pack->total_question = 1;
        QuizCore::UserGameData::currentPackage = pack;
        QuizCore::PackageQuestion::packageQuestionList = {LargestQuestion()};
        view->currentQuestionData = QuizCore::PackageQuestion::packageQuestionList.front();
        view->ManageCharacterSet();
        loop.RunFor(1.0);
    }

    // Every slot, tile and reveal tile kept in a running tween that changes what is drawn each
    // frame (the renderer skips a frame identical to the last), as in the middle of a change.
    void StartTweens() {
        for (auto* tile : view->questionCharacters) Pulse(tile->gameObject(), 0);
        for (auto* slot : view->answerCharacters) Pulse(slot->gameObject(), 0);
        for (GameObject* tile : view->revealParts) Pulse(*tile, 0);
    }
    static void Pulse(GameObject& object, int step) {
        SceneTweens::Scale(object, step % 2 ? 1.0f : 0.6f, 0.5).OnComplete([&object, step] {
            Pulse(object, step + 1);
        });
    }

    Loop loop;
    Scene scene;
    NullSoundPlayer sound;
    std::unique_ptr<Host> host;
    QuizView::GameSceneView* view = nullptr;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Times one frame of `board` and one of `empty` per iteration; reports the board's time and the
// ratio.
void TimeFrames(benchmark::State& state, Bench& board, Bench& empty) {
    double boardTotal = 0, emptyTotal = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        empty.loop.Step();
        const auto t1 = Clock::now();
        board.loop.Step();
        const auto t2 = Clock::now();
        emptyTotal += Seconds(t1 - t0);
        boardTotal += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t1));
    }
    state.counters["empty_us"] =
        benchmark::Counter(emptyTotal * 1e6 / static_cast<double>(state.iterations()));
    state.counters["vs_empty"] = boardTotal / emptyTotal;
}

void Quiet() {
    Log::SetEchoToStderr(false);
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "marlowen-bench-board";
    std::filesystem::create_directories(dir);
    Files::SetDataDir(dir);
}

void BM_BoardFrame(benchmark::State& state) {
    Quiet();
    StaticState::ResetAll();
    const bool draw = state.range(0) != 0;
    Bench empty(false, false);
    Bench board(true, draw);
    board.StartTweens();
    TimeFrames(state, board, empty);
    StaticState::ResetAll();
}
BENCHMARK(BM_BoardFrame)->Arg(0)->Arg(1)->ArgName("drawn")->UseManualTime();

// Building the largest board for a question, against an empty frame timed in the same loop.
void BM_ManageCharacterSet(benchmark::State& state) {
    Quiet();
    StaticState::ResetAll();
    Bench empty(false, false);
    Bench board(true, false);
    double buildTotal = 0, emptyTotal = 0;
    for (auto _ : state) {
        QuizController::GameplayController::updateAns.Invoke(true);
        const auto t0 = Clock::now();
        empty.loop.Step();
        const auto t1 = Clock::now();
        board.view->ManageCharacterSet();
        const auto t2 = Clock::now();
        emptyTotal += Seconds(t1 - t0);
        buildTotal += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t1));
        // What a build schedules (the tiles' growth, the reveal set-up, the fade-in) is let run,
        // so the next build starts from the same state.
        state.PauseTiming();
        board.loop.RunFor(1.0);
        state.ResumeTiming();
    }
    state.counters["empty_frame_us"] =
        benchmark::Counter(emptyTotal * 1e6 / static_cast<double>(state.iterations()));
    state.counters["vs_empty_frame"] = buildTotal / emptyTotal;
    StaticState::ResetAll();
}
BENCHMARK(BM_ManageCharacterSet)->UseManualTime()->Iterations(400);

}  // namespace

BENCHMARK_MAIN();
