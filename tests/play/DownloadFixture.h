#pragma once
// The play controller with a pack to buy, on the scripted transport: user 57 with 100 coins looks
// at pack 9 ("space", 30 questions, price 40, not unlocked), whose display name holds a "/". Its
// archive holds its 30 pictures, moon.jpg (the first question's) among them. The scene has the
// dialog and the download overlay (shown and hidden through its segues at once), so a test reads
// what the player sees.
#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/PackageListData.h"
#include "core/UserData.h"
#include "platform/render/Picture.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"
#include "play/AnswerLogFixture.h"
#include "play/DownloadProgressView.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"

namespace PlayTesting {

inline const std::string ArchiveUrl = "http://server.test/content/packs/space.zip";
inline const std::string UnlockUrl = Base + "Packages/unlock_package";
inline const std::string QuestionsUrl = Base + "Packages/get_package_questions";

inline const std::string SpaceList =
    R"({"ResultCode":"1","Message":"Question list","questions":[)"
    R"({"question_id":"901","question_image":"http://server.test/q/moon.jpg",)"
    R"("question_image_name":"moon.jpg","answer":"MOON","sequence":["","","",""],)"
    R"("correct_answer":["M","O","O","N"],"randomize_character":["N","O","M","O"],)"
    R"("reveal_part":[0,0,0,0],"sequence_fit":["0","1","2","3"]}]})";

inline const std::string UnlockedReply = R"({"ResultCode":1,"Message":"Package unlocked"})";

// A zip of the named files, each holding bytes that do not pack (as pictures do not).
inline std::string ArchiveOf(const std::vector<std::string>& names) {
    Testing::TempDir dir;
    const auto path = dir.path() / "a.zip";
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::vector<std::string> contents;
    contents.reserve(names.size());
    std::uint32_t seed = 7;
    for (const std::string& name : names) {
        std::string bytes(2000, '\0');
        for (char& c : bytes) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
        contents.push_back(name + bytes);
        zip_source_t* source =
            zip_source_buffer(za, contents.back().data(), contents.back().size(), 0);
        zip_file_add(za, name.c_str(), source, 0);
    }
    zip_close(za);
    return Platform::Files::ReadAll(path).value_or("");
}

// A zip of the named files, each given its own bytes.
inline std::string ArchiveWith(const std::vector<std::pair<std::string, std::string>>& files) {
    Testing::TempDir dir;
    const auto path = dir.path() / "a.zip";
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& file : files) {
        zip_source_t* source = zip_source_buffer(za, file.second.data(), file.second.size(), 0);
        zip_file_add(za, file.first.c_str(), source, 0);
    }
    zip_close(za);
    return Platform::Files::ReadAll(path).value_or("");
}

// A small JPEG of its own colour for each number.
inline std::string Jpeg(int n) {
    const auto c = static_cast<std::uint32_t>(n * 0x0A1B2C + 0x102030) & 0xFFFFFFu;
    return Platform::Picture::Solid(12, 12, Platform::Colour::Hex(c)).EncodeJpeg();
}

// The pictures of a pack as its archive holds them: the named ones first, then q<i>.jpg up to
// `count` in all, each a JPEG.
inline std::vector<std::pair<std::string, std::string>> PackPictures(
    int count, const std::vector<std::string>& named = {"moon.jpg"}) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < count; ++i) {
        const std::string name = i < static_cast<int>(named.size())
                                     ? named[static_cast<std::size_t>(i)]
                                     : "q" + std::to_string(i) + ".jpg";
        files.emplace_back(name, Jpeg(i));
    }
    return files;
}

// The dialog's labels alone: enough to read what it says.
inline QuizView::ModalView& BuildModal(Platform::Scene& scene) {
    auto& modalObject = scene.CreateObject("ModalView");
    auto& modal = modalObject.AddComponent<QuizView::ModalView>();
    modal.txtDescription = &modalObject.AddChild("Description").AddComponent<Platform::Text>();
    modal.txtAction = &modalObject.AddChild("Action").AddComponent<Platform::Text>();
    modal.txtCancel =
        &modalObject.AddChild("Cancel").AddChild("Label").AddComponent<Platform::Text>();
    return modal;
}

// The overlay with its label, bar and two segues that show and hide it at once; starts hidden.
inline QuizView::DownloadProgressView& BuildOverlay(Platform::Scene& scene) {
    Platform::Scene::BuildScope build(scene);
    auto& view = scene.CreateObject("DownloadProgressView");
    view.AddComponent<Platform::Camera>().depth = 40;
    view.AddChild("Canvas").AddComponent<Platform::Canvas>();
    auto& overlay = view.AddComponent<QuizView::DownloadProgressView>();
    overlay.downloadingProgress = &view.AddChild("Label").AddComponent<Platform::Text>();
    overlay.downloadProgressBar = &view.AddChild("Bar").AddComponent<Platform::Image>();
    auto& present = view.AddChild("Present").AddComponent<UIToolkit::UI::UISegue>();
    present.transitionType = UIToolkit::UI::TransitionType::presentOnTop;
    present.targetView = &overlay;
    auto& dismiss = view.AddChild("Dismiss").AddComponent<UIToolkit::UI::UISegue>();
    dismiss.transitionType = UIToolkit::UI::TransitionType::dismiss;
    overlay.segueDownloadPresent = &present;
    overlay.segueDownloadDismiss = &dismiss;
    overlay.SetVisible(false);
    return overlay;
}

class DownloadFixture : public AnswerLogFixture {
  protected:
    void SetUp() override {
        AnswerLogFixture::SetUp();
        continued = 0;
        QuizCore::UserData::coins = 100;
        space = std::make_shared<QuizCore::PackageData>();
        space->package_id = "9";
        space->package_name = "Outer / Space";
        space->package_slug = "space";
        space->zip_path = ArchiveUrl;
        space->total_question = 30;
        space->package_price = 40;
        space->is_unlocked = 0;
        QuizCore::PackageListData::allPackageList = {space};
        QuizCore::UserGameData::currentPackage = space;
        archive = ArchiveWith(PackPictures(30));

        modal = &BuildModal(scene());
        overlay = &BuildOverlay(scene());
    }

    // Runs frames until the archive's check has started, waits for its worker and then for the
    // unpacking's (when the check let it start), running the frame in which the routine takes
    // each outcome.
    void FinishUnpacking() {
        // A check or an unpacking that ends at once is taken in the frame that started it.
        const auto started = [this] {
            return gameplay->archiveCheck || gameplay->unpacking || !gameplay->isDownloading;
        };
        for (int i = 0; i < 600 && !started(); ++i) loop().Step();
        ASSERT_TRUE(started()) << "no unpacking started";
        if (const auto check = gameplay->archiveCheck) {
            check->Wait();
            loop().Step();
        }
        if (const auto job = gameplay->unpacking) {
            job->Wait();
            loop().Step();
        }
    }

    void Open(int kind) {
        gameplay->DownloadPackage(QuizCore::UserGameData::currentPackage, kind,
                                  [this] { ++continued; });
    }

    std::string Dialog() const { return modal->txtDescription->text; }
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (const auto& r : net->Requests()) urls.push_back(r.url);
        return urls;
    }
    std::string UnlockBody(const std::string& userId, const std::string& packId,
                           const std::string& total) const {
        return R"({"user_id":)" + userId + R"(,"unlock_packages":[{"package_id":")" + packId +
               R"(","total_question":")" + total +
               R"(","total_attemping":"0","percentage":"0","hint_coin":"0","unlocked_on":")" +
               stamp + R"("}]})";
    }
    int Pictures(const std::string& slug) const {
        return QuizController::GameplayController::CountTotalFiles(dataDir() / slug);
    }

    std::shared_ptr<QuizCore::PackageData> space;
    std::string archive;
    QuizView::ModalView* modal = nullptr;
    QuizView::DownloadProgressView* overlay = nullptr;
    int continued = 0;
};

}  // namespace PlayTesting
