#include "catalogue/QuizPacksController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "catalogue/QuizPackData.h"
#include "core/GameLanguage.h"
#include "core/PackageListData.h"
#include "core/PackageReader.h"
#include "core/ReadError.h"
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
#include "platform/http/HttpForm.h"
#include "platform/loop/BackgroundJob.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/store/Files.h"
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

const Platform::StaticState::Reset QuizPacksController::registered{&QuizPacksController::Reset};

void QuizPacksController::Reset() {
    instace = nullptr;
    packageDetailEvent.Clear();
}

namespace {

// Compares ids and not pointers, so a caller may pass another record of the same pack. Null
// entries are skipped, and an unknown pack gives end(), which callers must test before using the
// position.
PackageList::iterator FindPack(PackageList& list, const PackageData& pack) {
    return std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<PackageData>& entry) {
        return entry && entry->package_id == pack.package_id;
    });
}

// QuizPack.json copied here and written (serialised, synced, renamed) on the worker: at thousands
// of packs the file is megabytes, and it is written after every answer. Every write of it goes
// through the worker, whose order keeps the file from going back to an older catalogue.
std::shared_ptr<Platform::BackgroundJob> StartCatalogueWrite(std::string what) {
    return Platform::BackgroundJob::Start([file = SaveFile::QuizPackSnapshot(),
                                           path = SaveFile::InDataDir(SaveFile::QuizPackFile),
                                           what = std::move(what)] {
        if (what.empty()) {
            SaveFile::WriteQuizPack(file, path);  // the caller reads the job's fault
            return;
        }
        QuizCore::RunReader(what, [&] { SaveFile::WriteQuizPack(file, path); });
    });
}

void WriteCatalogue(const char* what) {
    const auto job = StartCatalogueWrite(what);
    // Nobody waits for it; on the virtual clock asking is enough to have it written by now.
    (void)job->IsDone();
}

void ShowLoading(bool value) {
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(value);
}

// Where an object stands in the hierarchy: its sibling index and those of its parents, from the
// top; objects drawn earlier (higher in a column) come first. None for no object.
std::vector<std::size_t> HierarchyPlace(const Platform::GameObject* object) {
    std::vector<std::size_t> place;
    for (; object; object = object->parent())
        place.insert(place.begin(), object->GetSiblingIndex());
    return place;
}

// Moves the tile at `from` of one tile list to the end of another, as the last child of `parent`.
QuizPackData* MoveTile(std::vector<QuizPackData*>& from, std::size_t at,
                       std::vector<QuizPackData*>& to, Platform::GameObject* parent) {
    // After DeleteAllPacks the tile lists are empty while the data lists are not, so an index from
    // the data can lie past the end. The null result lets the caller move the data alone.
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
    Platform::StaticState::Release(instace, this);
}

void QuizPacksController::Awake() {
    Platform::StaticState::Claim(instace, this);
}

void QuizPacksController::Start() {
    const auto cache = SaveFile::InDataDir(SaveFile::DownloadDir);
    // The tiles write their downloads into this folder and do not create it. If it cannot be made,
    // they still show what they download, but nothing is cached.
    if (!Platform::Files::IsDirectory(cache) && !Platform::Files::MakeDirectories(cache))
        Log::Error("The picture cache " + cache.string() + " could not be made");
}

void QuizPacksController::Update() {
    if (spawnLeft_ > 0) {
        SpawnSome(TilesPerFrame, false);
        // Tiles built far down the list draw nothing new: the loop must not rest meanwhile.
        Platform::Loop::Current().KeepAwake();
    }
    if (!packScroll) return;
    if (!tilesChanged_ && packScroll->offset() == nearOffset_) return;
    // While the rest of a long list is built below the first slice, one look per scroll is
    // enough: the slices land far from the screen, and the last one is looked at once built.
    if (spawnLeft_ > 0 && packScroll->offset() == nearOffset_) return;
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
    Platform::StaticState::Release(instace, this);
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
    Platform::StartRoutine(this, FetchFailed(), "GetTotalPacks");
}

struct QuizPacksController::Reading {
    QuizCore::PackageReader::Catalogue read;  // what the reading took, up to its fault
    std::string fault;  // the reading's fault ("<what>: <fault>" is logged), or empty
};

Platform::Routine QuizPacksController::ApplySavedCatalogue(bool& applied) {
    applied = false;
    const auto path = SaveFile::InDataDir(SaveFile::QuizPackFile);
    if (!Platform::Files::Exists(path)) co_return;
    // Read and parsed on the worker, as a fetched one is: it is as large as the last catalogue.
    struct Saved {
        bool read = false;
        Reading reading;
    };
    const auto saved = std::make_shared<Saved>();
    const auto job = Platform::BackgroundJob::Start([saved, path] {
        const auto text = Platform::Files::ReadAll(path);
        saved->read = text.has_value();
        if (text) Read(*text, saved->reading);
    });
    co_await Platform::WaitFor(*job);
    if (!saved->read) {
        Log::Error("GetTotalPacks: " + path.string() + " could not be read");
        co_return;
    }
    if (!Apply(saved->reading)) co_return;
    SpawnQuizPackages();
    Applied(nullptr);
    applied = true;
}

namespace {
constexpr const char* ReadingWhat = "ResponseTotalPacks";
}  // namespace

void QuizPacksController::Read(const std::string& response, Reading& reading) {
    // RunReader's boundary, with the fault kept instead of logged: this may run on the worker.
    try {
        QuizCore::PackageReader::ReadCatalogue(ServerReply::Parse(response), reading.read);
    } catch (const QuizCore::ReadError& e) {
        reading.fault = e.what();
    } catch (const nlohmann::json::exception& e) {
        reading.fault = e.what();
    }
}

Platform::Routine QuizPacksController::WaitForPacks(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        Log::Error(request->Error());
        co_await FetchFailed();
        co_return;
    }
    const auto reading = std::make_shared<Reading>();
    const auto job = Platform::BackgroundJob::Start(
        [reading, body = request->ResponseBody()] { Read(body, *reading); });
    co_await Platform::WaitFor(*job);
    if (!job->Error().empty()) {
        Log::Error(std::string(ReadingWhat) + ": " + job->Error());
        co_await FetchFailed();
        co_return;
    }
    if (!Apply(*reading)) {
        co_await FetchFailed();
        co_return;
    }
    const auto save = StartSave();
    SpawnQuizPackages();
    co_await Platform::WaitFor(*save);
    Applied(save.get());
}

bool QuizPacksController::ResponseTotalPacks(long responseCode, const std::string& response,
                                             bool isSave) {
    (void)responseCode;
    Reading reading;
    Read(response, reading);
    if (!Apply(reading)) return false;
    const auto save = isSave ? StartSave() : nullptr;
    SpawnQuizPackages();
    if (save) save->Wait();
    Applied(save ? save.get() : nullptr);
    return true;
}

std::shared_ptr<Platform::BackgroundJob> QuizPacksController::StartSave() {
    return StartCatalogueWrite({});
}

void QuizPacksController::Applied(const Platform::BackgroundJob* save) {
    // Saved apart from the reading: a disk that takes no write must not throw away the
    // catalogue that just arrived.
    if (save && !save->Error().empty()) {
        Log::Error(std::string("ResponseTotalPacks: ") + save->Error());
        if (auto* modal = QuizView::ModalView::instance)
            modal->DisplayModalView(StorageFullMessage, OkayTitle, "", [] {});
    }
    Log::Info("ResponseTotalPacks");
}

bool QuizPacksController::Apply(Reading& reading) {
    if (!reading.read.accepted) {
        if (!reading.fault.empty()) Log::Error(std::string(ReadingWhat) + ": " + reading.fault);
        return false;
    }
    // The tiles being built show the lists about to be replaced: finish them, so that every
    // tile list stays in step with its data list whatever this reading does.
    FinishSpawning();
    QuizCore::PackageReader::ReplaceLists(reading.read);
    if (!reading.fault.empty()) {
        Log::Error(std::string(ReadingWhat) + ": " + reading.fault);
        return false;
    }
    return true;
}

Platform::Routine QuizPacksController::FetchFailed() {
    // A returning player keeps playing what the last fetch that worked brought, whatever kept
    // this one from working (the first probe still out, a server in trouble).
    bool applied = false;
    co_await ApplySavedCatalogue(applied);
    if (applied) {
        Log::Info("GetTotalPacks: the saved catalogue is shown");
        co_return;
    }
    ShowLoading(false);
    if (NetworkController::isDisconnect) {
        // The notice's button starts the user check again once the connection is back, which
        // ends in this fetch.
        if (InternetPopUp::instance) InternetPopUp::instance->EnableLoading(true);
        co_return;
    }
    if (auto* modal = QuizView::ModalView::instance) {
        modal->DisplayModalView(LoadFailedMessage, TryAgainTitle, "", [this] { GetTotalPacks(); });
    }
}

void QuizPacksController::SpawnQuizPackages() {
    tilesChanged_ = true;
    for (auto* tiles : {&allPackageListObj, &yourPackageListObj, &completePackListObj})
        tiles->clear();
    spawnLeft_ = 0;
    const std::pair<const PackageList*, Platform::GameObject*> sections[] = {
        {&PackageListData::allPackageList, allPackParent},
        {&PackageListData::yourPackageList, yourPackParent},
        {&PackageListData::completePackageList, completePackParent}};
    if (spawnQuiz) {
        for (const auto& section : sections)
            if (section.second) spawnLeft_ += section.first->size();
    }
    SpawnSome(TilesPerFrame, true);
    nearOffset_ = -1;  // the first slice is looked at in the next Update
    ShowLoading(false);
}

void QuizPacksController::SpawnSome(std::size_t count, bool firstSlice) {
    struct Section {
        const PackageList* packs;
        std::vector<QuizPackData*>* tiles;
        Platform::GameObject* parent;
        int kind;
    };
    Section sections[] = {
        {&PackageListData::allPackageList, &allPackageListObj, allPackParent, AllPacks},
        {&PackageListData::yourPackageList, &yourPackageListObj, yourPackParent, YourPacks},
        {&PackageListData::completePackageList, &completePackListObj, completePackParent,
         CompletedPacks}};
    // The lists are built in the order their containers stand on screen, so that the first
    // slice is what the player sees first.
    std::stable_sort(std::begin(sections), std::end(sections),
                     [](const Section& a, const Section& b) {
                         return HierarchyPlace(a.parent) < HierarchyPlace(b.parent);
                     });
    for (const Section& section : sections) {
        if (!spawnQuiz || !section.parent) continue;
        // Each list is built in its order; its tile list holds the tiles built so far.
        while (count > 0 && spawnLeft_ > 0 && section.tiles->size() < section.packs->size()) {
            const auto& pack = (*section.packs)[section.tiles->size()];
            // A pack to unlock goes where its language puts it; built in list order, each
            // container keeps the catalogue's order.
            Platform::GameObject* parent =
                section.kind == AllPacks ? NewPackParent(pack.get()) : section.parent;
            Platform::GameObject& copy = Platform::Instantiate(*spawnQuiz, parent);
            copy.SetName(pack ? "Pack " + pack->package_id : "Pack");
            copy.SetActive(true);
            QuizPackData* tile = copy.GetComponent<QuizPackData>();
            // Later slices start far from the screen, so that no load starts only to be
            // stopped: the list tells the near ones in its next Update.
            if (tile && packScroll && !firstSlice) tile->SetNearScreen(false);
            if (tile) tile->SetQuizPackData(pack, section.kind);
            section.tiles->push_back(tile);
            --count;
            --spawnLeft_;
            tilesChanged_ = true;
        }
    }
}

void QuizPacksController::FinishSpawning() {
    if (spawnLeft_ > 0) SpawnSome(spawnLeft_, false);
}

Platform::GameObject* QuizPacksController::NewPackParent(const PackageData* pack) const {
    if (!otherLanguagePackParent || !pack) return allPackParent;
    const bool own =
        QuizCore::GameLanguage::OfPack(pack->language) == QuizCore::GameLanguage::Current();
    return own ? allPackParent : otherLanguagePackParent;
}

void QuizPacksController::ArrangeByLanguage() {
    if (!otherLanguagePackParent || !allPackParent) return;
    tilesChanged_ = true;
    // In list order, each to the end of its container: both keep the catalogue's order. Tiles
    // still to be built find their place when they are.
    for (QuizPackData* tile : allPackageListObj) {
        if (!tile) continue;
        Platform::GameObject& object = tile->gameObject();
        object.SetParent(NewPackParent(tile->packageData.get()));
        object.SetAsLastSibling();
    }
}

void QuizPacksController::SelectPackProduct(const std::shared_ptr<PackageData>& packData,
                                            const Platform::Picture& packSprite, int packIndex) {
    packageDetailEvent.Invoke(packData, packSprite, packIndex);
}

void QuizPacksController::MovePackge(const std::shared_ptr<PackageData>& pack) {
    FinishSpawning();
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
    FinishSpawning();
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
    FinishSpawning();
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
    // The percentage goes into the list's own record, which may be a different object from the one
    // passed in.
    const auto at = FindPack(your, *pack);
    if (at == your.end()) return;
    (*at)->percentage = static_cast<float>(GetPercentage(**at));
    WriteCatalogue("StoreJsonFile");
}

int QuizPacksController::GetPercentage(const PackageData& pack) {
    // Without this, 0 of 0 would give a NaN, whose conversion to int is undefined.
    if (pack.total_question == 0) return 0;
    // 3 of 8 is 37.5 and gives 38, while 5 of 8 is 62.5 and gives 62.
    const float share =
        static_cast<float>(pack.total_attemping) / static_cast<float>(pack.total_question) * 100.0f;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int>(std::nearbyint(share));
}

void QuizPacksController::ReOrderPackage(const std::shared_ptr<PackageData>& pack) {
    FinishSpawning();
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
    spawnLeft_ = 0;
    for (Platform::GameObject* parent :
         {allPackParent, otherLanguagePackParent, yourPackParent, completePackParent}) {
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
