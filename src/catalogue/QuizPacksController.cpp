#include "catalogue/QuizPacksController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "catalogue/QuizPackData.h"
#include "core/JsonReader.h"
#include "core/PackageListData.h"
#include "core/PackageReader.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "net/APIConstant.h"
#include "net/InternetPopUp.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/HttpForm.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/Scene.h"
#include "platform/ScrollView.h"
#include "platform/StaticState.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"

namespace QuizController {

using Platform::Log;
using QuizCore::PackageData;
using QuizCore::PackageList;
using QuizCore::PackageListData;

QuizPacksController* QuizPacksController::instace = nullptr;
Platform::Event<std::shared_ptr<PackageData>, Platform::Picture, int>
    QuizPacksController::packageDetailEvent;

const bool QuizPacksController::registered =
    Platform::StaticState::Register(&QuizPacksController::Reset);

void QuizPacksController::Reset() {
    instace = nullptr;
    packageDetailEvent.Clear();
}

namespace {

PackageList::iterator FindPack(PackageList& list, const PackageData& pack) {
    return std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<PackageData>& entry) {
        return entry && entry->package_id == pack.package_id;
    });
}

void WriteCatalogue(const char* what) {
    QuizCore::RunReader(what, [] { SaveFile::SaveQuizPack(); });
}

void ShowLoading(bool value) {
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(value);
}

// Moves the tile at `from` of one tile list to the end of another, as the last child of `parent`.
QuizPackData* MoveTile(std::vector<QuizPackData*>& from, std::size_t at,
                       std::vector<QuizPackData*>& to, Platform::GameObject* parent) {
    if (at >= from.size()) return nullptr;
    QuizPackData* tile = from[at];
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(at));
    if (!tile) return nullptr;
    to.push_back(tile);
    if (parent) tile->gameObject().SetParent(parent);
    return tile;
}

}  // namespace

QuizPacksController::~QuizPacksController() {
    if (instace == this) instace = nullptr;
}

void QuizPacksController::Awake() {
    instace = this;
}

void QuizPacksController::Start() {
    const auto cache = SaveFile::InDataDir(SaveFile::DownloadDir);
    if (!Platform::Files::IsDirectory(cache) && !Platform::Files::MakeDirectories(cache))
        Log::Error("The picture cache " + cache.string() + " could not be made");
}

void QuizPacksController::Update() {
    if (!packScroll) return;
    if (!tilesChanged_ && packScroll->offset() == nearOffset_) return;
    RefreshNearTiles();
}

void QuizPacksController::RefreshNearTiles() {
    tilesChanged_ = false;
    nearOffset_ = packScroll->offset();
    // Tiles just made or moved have their places from the next layout: take them now.
    gameObject().scene().ApplyLayout();
    const Platform::GameObject& viewport = packScroll->gameObject();
    const Platform::Vec2 size = viewport.RectSize();
    const float x0 = -viewport.pivot.x * size.x, y0 = -viewport.pivot.y * size.y;
    const auto world = viewport.LocalToWorld();
    const float top = world.Apply({x0, y0}).y, bottom = world.Apply({x0, y0 + size.y}).y;
    const float low = std::min(top, bottom), high = std::max(top, bottom);
    // A screen's height above and below: a fling reaches them before their pictures are wanted.
    const float reach = high - low;
    for (const auto* tiles : {&allPackageListObj, &yourPackageListObj, &completePackListObj}) {
        for (QuizPackData* tile : *tiles) {
            if (!tile) continue;
            const bool shown = tile->gameObject().activeInHierarchy();
            const float y = tile->gameObject().WorldCentre().y;
            tile->SetNearScreen(shown && y >= low - reach && y <= high + reach);
        }
    }
}

void QuizPacksController::OnDestroy() {
    Platform::CancelInvoke(this);
    Platform::StopRoutines(this);
    if (instace == this) instace = nullptr;
}

std::shared_ptr<PackageData> QuizPacksController::PaserPackageData(const nlohmann::json& package) {
    return QuizCore::PackageReader::Read(package);
}

void QuizPacksController::GetTotalPacks() {
    ShowLoading(true);
    Log::Info("GetTotalPacks");
    if (!NetworkController::isDisconnect) {
        Platform::HttpForm form;
        form.AddField("user_id", QuizCore::UserData::id);
        Platform::StartRoutine(this,
                               WaitForPacks(ServerRequest::FormPost(
                                   APIConstant::Url(APIConstant::getTotalPacksUrl), form)),
                               "GetTotalPacks");
        return;
    }
    FetchFailed();
}

bool QuizPacksController::ApplySavedCatalogue() {
    const auto path = SaveFile::InDataDir(SaveFile::QuizPackFile);
    if (!Platform::Files::Exists(path)) return false;
    const auto text = Platform::Files::ReadAll(path);
    if (!text) {
        Log::Error("GetTotalPacks: " + path.string() + " could not be read");
        return false;
    }
    return ResponseTotalPacks(0, *text, false);
}

Platform::Routine QuizPacksController::WaitForPacks(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        Log::Error(request->Error());
        FetchFailed();
        co_return;
    }
    if (!ResponseTotalPacks(request->ResponseCode(), request->ResponseBody(), true)) FetchFailed();
}

bool QuizPacksController::ResponseTotalPacks(long responseCode, const std::string& response,
                                             bool isSave) {
    (void)responseCode;
    bool applied = false;
    QuizCore::RunReader("ResponseTotalPacks", [&] {
        const auto reply = ServerReply::Parse(response);
        if (!ServerReply::IsSuccess(reply)) {
            // Message is read as the reading rules ask, and not used.
            (void)QuizCore::JsonReader::OptionalText(reply, "Message");
            return;
        }
        const std::pair<PackageList*, const char*> lists[] = {
            {&PackageListData::allPackageList, "packages"},
            {&PackageListData::yourPackageList, "your_packages"},
            {&PackageListData::completePackageList, "completed_packages"}};
        for (const auto& [list, key] : lists) {
            PackageList& target = *list;
            target.clear();
            QuizCore::JsonReader::ForEachObject(reply, key, [&](const nlohmann::json& package) {
                target.push_back(PaserPackageData(package));
            });
        }
        applied = true;
    });
    if (!applied) return false;
    // Saved apart from the reading: a disk that takes no write must not throw away the
    // catalogue that just arrived.
    bool saved = true;
    if (isSave) {
        try {
            SaveFile::SaveQuizPack();
        } catch (const std::exception& error) {
            Log::Error(std::string("ResponseTotalPacks: ") + error.what());
            saved = false;
        }
    }
    SpawnQuizPackages();
    if (!saved) {
        if (auto* modal = QuizView::ModalView::instance)
            modal->DisplayModalView(StorageFullMessage, OkayTitle, "", [] {});
    }
    Log::Info("ResponseTotalPacks");
    return applied;
}

void QuizPacksController::FetchFailed() {
    // A returning player keeps playing what the last fetch that worked brought, whatever kept
    // this one from working (the first probe still out, a server in trouble).
    if (ApplySavedCatalogue()) {
        Log::Info("GetTotalPacks: the saved catalogue is shown");
        return;
    }
    ShowLoading(false);
    if (NetworkController::isDisconnect) {
        // The notice's button starts the user check again once the connection is back, which
        // ends in this fetch.
        if (InternetPopUp::instance) InternetPopUp::instance->EnableLoading(true);
        return;
    }
    if (auto* modal = QuizView::ModalView::instance) {
        modal->DisplayModalView(LoadFailedMessage, TryAgainTitle, "", [this] { GetTotalPacks(); });
    }
}

void QuizPacksController::SpawnQuizPackages() {
    tilesChanged_ = true;
    struct Section {
        const PackageList* packs;
        std::vector<QuizPackData*>* tiles;
        Platform::GameObject* parent;
        int kind;
    };
    const Section sections[] = {
        {&PackageListData::allPackageList, &allPackageListObj, allPackParent, AllPacks},
        {&PackageListData::yourPackageList, &yourPackageListObj, yourPackParent, YourPacks},
        {&PackageListData::completePackageList, &completePackListObj, completePackParent,
         CompletedPacks}};
    for (const Section& section : sections) {
        section.tiles->clear();
        if (!spawnQuiz || !section.parent) continue;
        for (const auto& pack : *section.packs) {
            Platform::GameObject& copy = Platform::Instantiate(*spawnQuiz, section.parent);
            copy.SetName(pack ? "Pack " + pack->package_id : "Pack");
            copy.SetActive(true);
            QuizPackData* tile = copy.GetComponent<QuizPackData>();
            if (tile) tile->SetQuizPackData(pack, section.kind);
            section.tiles->push_back(tile);
        }
    }
    ShowLoading(false);
}

void QuizPacksController::SelectPackProduct(const std::shared_ptr<PackageData>& packData,
                                            const Platform::Picture& packSprite, int packIndex) {
    packageDetailEvent.Invoke(packData, packSprite, packIndex);
}

void QuizPacksController::MovePackge(const std::shared_ptr<PackageData>& pack) {
    tilesChanged_ = true;
    if (!pack) return;
    auto& all = PackageListData::allPackageList;
    const auto at = FindPack(all, *pack);
    if (at == all.end()) return;
    const auto index = static_cast<std::size_t>(at - all.begin());
    const std::shared_ptr<PackageData> entry = *at;
    // The pack is the player's now: a later download of it (a picture gone) must not charge.
    entry->is_unlocked = 1;
    if (QuizPackData* tile = MoveTile(allPackageListObj, index, yourPackageListObj, yourPackParent))
        tile->SetQuizPackData(entry, YourPacks);
    PackageListData::yourPackageList.push_back(entry);
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(index));
    StoreJsonFile(QuizCore::UserGameData::currentPackage);
    if (AnalyticsController* analytics = AnalyticsController::instance) {
        const int yours = static_cast<int>(PackageListData::yourPackageList.size());
        analytics->LogEventWithParameter("Main_Screen", {AnalyticsParameter("Your_packs", yours)});
        // The event is the purchase and the pack its parameter, so the service sums every buy.
        analytics->LogEventWithParameter("Pack_Buy",
                                         {AnalyticsParameter(entry->package_slug, 1.0)});
    }
}

std::shared_ptr<PackageData> QuizPacksController::StoreSelectedPackageData(
    const std::shared_ptr<PackageData>& pack) {
    Log::Info("StoreSelectedPackageData");
    if (!pack) return pack;
    auto& your = PackageListData::yourPackageList;
    const auto at = FindPack(your, *pack);
    const auto index = static_cast<std::size_t>(at - your.begin());
    pack->total_attemping += 1;
    if (at != your.end() && index < yourPackageListObj.size() && yourPackageListObj[index])
        yourPackageListObj[index]->SetUpdatePackageData(pack);
    if (pack->total_attemping == pack->total_question) YourToComplete(pack);
    return pack;
}

void QuizPacksController::YourToComplete(const std::shared_ptr<PackageData>& pack) {
    tilesChanged_ = true;
    if (!pack) return;
    auto& your = PackageListData::yourPackageList;
    const auto at = FindPack(your, *pack);
    if (at == your.end()) return;
    const auto index = static_cast<std::size_t>(at - your.begin());
    const std::shared_ptr<PackageData> entry = *at;
    QuizPackData* tile =
        MoveTile(yourPackageListObj, index, completePackListObj, completePackParent);
    PackageListData::completePackageList.push_back(entry);
    if (tile) tile->SetQuizPackData(entry, CompletedPacks);
    your.erase(your.begin() + static_cast<std::ptrdiff_t>(index));
    WriteCatalogue("YourToComplete");
    const int completed = static_cast<int>(PackageListData::completePackageList.size());
    Log::Info("YourToComplete\t" + std::to_string(completed));
    if (AnalyticsController* analytics = AnalyticsController::instance) {
        analytics->LogEventWithParameter("Main_Screen",
                                         {AnalyticsParameter("Completed_packs", completed)});
        analytics->LogEventWithParameter(entry->package_slug,
                                         {AnalyticsParameter("Complete_Pack", 1)});
    }
}

void QuizPacksController::StoreJsonFile(const std::shared_ptr<PackageData>& pack) {
    if (!pack) return;
    auto& your = PackageListData::yourPackageList;
    const auto at = FindPack(your, *pack);
    if (at == your.end()) return;
    (*at)->percentage = static_cast<float>(GetPercentage(**at));
    WriteCatalogue("StoreJsonFile");
}

int QuizPacksController::GetPercentage(const PackageData& pack) {
    if (pack.total_question == 0) return 0;
    const float share =
        static_cast<float>(pack.total_attemping) / static_cast<float>(pack.total_question) * 100.0f;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int>(std::nearbyint(share));
}

void QuizPacksController::ReOrderPackage(const std::shared_ptr<PackageData>& pack) {
    tilesChanged_ = true;
    if (!pack) return;
    auto& your = PackageListData::yourPackageList;
    const auto at = FindPack(your, *pack);
    if (at == your.end() || at == your.begin()) return;
    const auto index = static_cast<std::size_t>(at - your.begin());
    std::rotate(your.begin(), at, at + 1);
    if (index < yourPackageListObj.size()) {
        QuizPackData* tile = yourPackageListObj[index];
        yourPackageListObj.erase(yourPackageListObj.begin() + static_cast<std::ptrdiff_t>(index));
        yourPackageListObj.insert(yourPackageListObj.begin(), tile);
        if (tile) tile->gameObject().SetAsFirstSibling();
    }
}

void QuizPacksController::DeleteAllPacks() {
    tilesChanged_ = true;
    for (Platform::GameObject* parent : {allPackParent, yourPackParent, completePackParent}) {
        if (!parent) continue;
        for (const auto& child : parent->children()) Platform::Destroy(*child);
    }
    // The tile lists would point at destroyed tiles until the next spawn, which empties them
    // anyway; a progress refresh in between must find no tile rather than a freed one.
    allPackageListObj.clear();
    yourPackageListObj.clear();
    completePackListObj.clear();
}

}  // namespace QuizController
