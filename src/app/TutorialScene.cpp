/*
 * Pairs the questions parsed from tutorial.json with the pictures their records name, and stores
 * each pair in the holder's list in the order parsed. Problems are logged rather than reported to
 * the caller, who gets the holder back either way.
 */
#include "app/TutorialScene.h"

#include <string>

#include "app/BoardArt.h"
#include "board/TutorialManager.h"
#include "core/JsonReader.h"
#include "core/QuestionReader.h"
#include "core/RunReader.h"
#include "platform/loop/Log.h"
#include "platform/render/Picture.h"
#include "platform/scene/GameObject.h"
#include "platform/store/Files.h"

namespace App {

QuizView::TutorialManager& TutorialScene::Build(Platform::GameObject& parent) {
    auto& tutorial = parent.AddChild("TutorialManager").AddComponent<QuizView::TutorialManager>();
    // Set before the file is read, so the early return below still hands back a holder with its
    // header picture.
    tutorial.packImage = BoardArt::SkippedPicture(256);
    const auto folder = Platform::Files::AssetsDir() / "tutorial";
    const auto text = Platform::Files::ReadAll(folder / "tutorial.json");
    if (!text) {
        Platform::Log::Error("tutorial: no " + (folder / "tutorial.json").string());
        return tutorial;
    }
    QuizCore::RunReader("tutorial", [&] {
        const auto file = QuizCore::JsonReader::Parse(*text);
        QuizCore::QuestionList questions;
        QuizCore::QuestionReader::AppendQuestions(file, questions);
        for (const auto& question : questions) {
            QuizView::TutorialManage entry;
            entry.questionData = question;
            if (auto picture = Platform::Picture::Load(folder / question->question_image_name)) {
                entry.questionSprite = *picture;
            } else {
                Platform::Log::Error("tutorial: no picture " + question->question_image_name);
            }
            // Outside the picture check, so a question whose picture fails to load keeps its place
            // in the list with a default sprite.
            tutorial.tutorialQuestionList.push_back(std::move(entry));
        }
    });
    return tutorial;
}

}  // namespace App
