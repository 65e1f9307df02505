/*
 * Gives each catalogue case a scene in which scripted server replies become tiles, and the means
 * to read the result back. SetUp makes and wires the components inside a build scope, sets the
 * static user id and connection flag, then runs one frame before the case begins. A case turns
 * PackJson records into a reply with CatalogueReply and feeds it to the controller; TilesUnder,
 * Ids, Busy and Events then show what came of it. The connection flag and the user record are
 * static, so they are written anew by every SetUp instead of being carried over from an earlier
 * case.
 */
#pragma once
// The catalogue's fixture: the network fixture's scripted server, and a scene holding the catalogue
// controller with a small tile template (title, progress group with its label and finished mark,
// price group, picture, button) and its three containers, the busy indicator, the dialog (its
// three labels only), the connection notice and analytics. Pack records are made as JSON the way
// the server sends them.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "core/PackageListData.h"
#include "core/UserData.h"
#include "engage/AnalyticsController.h"
#include "engage/AnalyticsSink.h"
#include "engage/AudioController.h"
#include "net/InternetPopUp.h"
#include "net/NetTest.h"
#include "net/NetworkController.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/render/Picture.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"

namespace CatalogueTesting {

using Json = nlohmann::ordered_json;
using QuizController::QuizPackData;
using QuizController::QuizPacksController;

inline const std::string PacksUrl = NetTesting::Base + "Packages/packages";
inline const std::string Cdn = "http://cdn.test/";

// A pack object as the server writes it.
inline Json PackJson(const std::string& id, int totalQuestion = 8, int attempts = 0,
                     int price = 0) {
    // Json is the ordered kind, so the dumped text keeps the keys in the order they are assigned
    // here.
    Json pack;
    pack["package_id"] = id;
    pack["package_name"] = "Pack " + id;
    pack["package_description"] = "About " + id;
    pack["package_image"] = Cdn + "package_images/p" + id + ".png";
    // The name ends in .jpg while the address above ends in .png: for id 3 they are p3.jpg and
    // p3.png, so a file named after this field can be told from one named after the address.
    pack["package_image_name"] = "p" + id + ".jpg";
    pack["zip_path"] = Cdn + "packs/p" + id + ".zip";
    pack["package_slug"] = "slug" + id;
    pack["package_other_name"] = "OTHER";
    pack["is_unlocked"] = 0;
    pack["package_thumbnail_image"] = Cdn + "thumbnails/p" + id + ".png";
    pack["package_price"] = price;
    pack["total_question"] = totalQuestion;
    pack["total_attemping"] = attempts;
    pack["percentage"] = 0;
    pack["hint_coin"] = 10;
    pack["hint_advertise_coin"] = 10;
    return pack;
}

// The result code is a string, not a number. An empty list is still written, as [], so all three
// list keys are present in every reply.
inline std::string CatalogueReply(const std::vector<Json>& all, const std::vector<Json>& your,
                                  const std::vector<Json>& completed, const char* code = "1") {
    Json reply;
    reply["ResultCode"] = code;
    reply["Message"] = "Packages list";
    reply["packages"] = all;
    reply["your_packages"] = your;
    reply["completed_packages"] = completed;
    return reply.dump();
}

class CatalogueTest : public NetTesting::NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        Platform::Scene& s = scene();
        {
            // All pointers are wired before this scope closes, and the loop steps only after it,
            // so no frame runs on a half-wired component.
            Platform::Scene::BuildScope build(s);
            Platform::GameObject& busy = s.CreateObject("Busy");
            busy.SetActive(false);
            loading = &s.CreateObject("LoadingManager").AddComponent<LoadingManager>();
            loading->loadingOject = &busy;
            analytics = &s.CreateObject("Analytics").AddComponent<AnalyticsController>();
            Platform::GameObject& dialog = s.CreateObject("Modal");
            modal = &dialog.AddComponent<QuizView::ModalView>();
            modal->txtDescription = &dialog.AddChild("Description").AddComponent<Platform::Text>();
            modal->txtAction = &dialog.AddChild("Action").AddComponent<Platform::Text>();
            modal->txtCancel =
                &dialog.AddChild("Cancel").AddChild("Label").AddComponent<Platform::Text>();
            notice = &s.CreateObject("Notice").AddComponent<InternetPopUp>();
            audio = &s.CreateObject("Audio").AddComponent<AudioController>();
            audio->audioSource = &player;
            audio->tapOpen = player.Load("tap_open.wav");
            audio->tapClose = player.Load("tap_close.wav");
            audio->sideOpen = player.Load("side_open.wav");
            audio->sideClose = player.Load("side_close.wav");

            Platform::GameObject& holder = s.CreateObject("Catalogue");
            controller = &holder.AddComponent<QuizPacksController>();
            // The template hangs beside the three containers and not in one of them, so
            // TilesUnder, which walks a container's children, does not count it as a tile.
            controller->spawnQuiz = &MakeTemplate(holder);
            controller->allPackParent = &holder.AddChild("AllPacks");
            controller->yourPackParent = &holder.AddChild("YourPacks");
            controller->completePackParent = &holder.AddChild("CompletedPacks");
        }
        // Set before a case starts, because a purchase entry is kept under this id and has to
        // carry the same one the screens see.
        QuizCore::UserData::id = "57";
        // No connectivity watch in these scenes: online unless a case says otherwise.
        NetworkController::isDisconnect = false;
        // Kept in the fixture as well as on the template, so a case can tell a tile that still
        // shows the template's picture from one that has received its own.
        defaultPicture = Platform::Picture::Solid(4, 4, Platform::Colour::Hex(0x808080));
        controller->spawnQuiz->GetComponent<QuizPackData>()->packageImage->picture = defaultPicture;
        loop().Step();
    }

    Platform::GameObject& MakeTemplate(Platform::GameObject& parent) {
        Platform::GameObject& tile = parent.AddChild("Template");
        tile.AddComponent<Platform::Image>();
        tile.AddComponent<Platform::Button>();
        auto& data = tile.AddComponent<QuizPackData>();
        data.packTitle = &tile.AddChild("Title").AddComponent<Platform::Text>();
        data.packageImage = &tile.AddChild("Picture").AddComponent<Platform::Image>();
        Platform::GameObject& progress = tile.AddChild("Progress");
        data.percantageObject = &progress;
        data.packPercantage = &progress.AddChild("Percent").AddComponent<Platform::Text>();
        Platform::GameObject& tick = progress.AddChild("Tick");
        // Off from the start, so a finished mark that shows has been switched on by the code under
        // test.
        tick.SetActive(false);
        data.tickImageObj = &tick;
        Platform::GameObject& price = tile.AddChild("Price");
        data.priceObject = &price;
        data.packPrice = &price.AddChild("Label").AddComponent<Platform::Text>();
        // A preset text: a price label that nobody writes reads 100 instead of being empty.
        data.packPrice->text = "100";
        tile.SetActive(false);
        return tile;
    }

    // The tiles under a container, in child order.
    std::vector<QuizPackData*> TilesUnder(const Platform::GameObject* parent) const {
        std::vector<QuizPackData*> tiles;
        for (const auto& child : parent->children()) {
            tiles.push_back(child->GetComponent<QuizPackData>());
        }
        return tiles;
    }
    // Each entry is dereferenced unchecked, so the list must hold no null pack.
    static std::vector<std::string> Ids(const QuizCore::PackageList& list) {
        std::vector<std::string> ids;
        for (const auto& pack : list) ids.push_back(pack->package_id);
        return ids;
    }
    // A null tile, or one without a pack, gives "?" and is not dropped, so positions still match
    // the container: a tile for pack 3 followed by an unfilled one reads {"3", "?"}.
    static std::vector<std::string> Ids(const std::vector<QuizPackData*>& tiles) {
        std::vector<std::string> ids;
        for (const QuizPackData* tile : tiles)
            ids.push_back(tile && tile->packageData ? tile->packageData->package_id : "?");
        return ids;
    }
    bool Busy() const { return loading->loadingOject->activeSelf(); }
    // The analytics lines written so far.
    std::vector<std::string> Events() const {
        std::vector<std::string> lines;
        // Without a file the text is empty, the loop is skipped and the result has no lines.
        const std::string text = Platform::Files::ReadAll(AnalyticsSink::FilePath()).value_or("");
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            // With "a\nb\n" the ends are 1 and 3 and the start moves to 2, then 4, which is the
            // size, so the final newline adds no empty line. A last line without a newline finds
            // npos; the huge count is cut to the rest of the text.
            lines.push_back(text.substr(at, end - at));
            // Has to come before the step forward: npos + 1 wraps to 0, and the loop would read
            // the file from its beginning again.
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return lines;
    }
    std::filesystem::path CatalogueFile() const { return dataDir() / "QuizPack.json"; }

    // Belongs to the fixture and not to the scene, so a case that calls TearDown and SetUp itself
    // keeps the same player and its record of sounds, and has to clear that record before
    // comparing it.
    Platform::NullSoundPlayer player;
    // Borrowed from the scene's objects. SetUp assigns every one, so none may be used between a
    // TearDown and the next SetUp.
    AudioController* audio = nullptr;
    LoadingManager* loading = nullptr;
    AnalyticsController* analytics = nullptr;
    QuizView::ModalView* modal = nullptr;
    InternetPopUp* notice = nullptr;
    QuizPacksController* controller = nullptr;
    Platform::Picture defaultPicture;
};

}  // namespace CatalogueTesting
