/*
 * Fills a pack tile and loads its pictures in routines that leave reading, decoding, encoding and
 * writing to a worker. SetQuizPackData takes the pack and sets the texts; it or SetNearScreen then
 * calls StartLoads, whose LoadPicture routines hand their result to Show. The tiles share the
 * download count, the decoded pictures and the table of running cache reads, so one tile's load
 * can serve another. Moving away or being destroyed stops a tile's routines, and guard objects
 * inside them give back what they hold. A tap passes the pack and PictureForDetails to
 * QuizPacksController.
 */
#include "catalogue/QuizPackData.h"

#include <cmath>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/SaveFile.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/BackgroundJob.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Button.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"

namespace QuizController {

using Platform::Log;
using QuizCore::PackageData;

int QuizPackData::inFlight_ = 0;

namespace {
// Cache files decoded once while they are in use: tiles of the same picture share its pixels and
// its one texture, and tiles rebuilt after a sign-in or scrolled back do not decode again. Bounded
// by bytes; the picture used longest ago goes first (a tile showing it keeps its own reference).
class DecodedPictures {
  public:
    // A hit moves to the front as the most recently used; splice keeps the iterator in index_
    // valid. The pointer lasts only until the entry is dropped, so use it before the next
    // co_await.
    const Platform::Picture* Find(const std::string& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, found->second);
        return &found->second->second;
    }
    void Put(const std::string& key, const Platform::Picture& picture) {
        // An entry with the same key goes first, or its bytes would be counted twice.
        if (const auto found = index_.find(key); found != index_.end()) Drop(found->second);
        order_.emplace_front(key, picture);
        index_[key] = order_.begin();
        bytes_ += Bytes(picture);
        // A 1024x1024 picture counts 4 MiB, so twelve fill the 48 MiB exactly and a thirteenth
        // pushes out the oldest. The newest entry stays even when it alone is over the limit.
        while (bytes_ > QuizPackData::DecodedCacheBytes && order_.size() > 1)
            Drop(std::prev(order_.end()));
    }
    void Clear() {
        order_.clear();
        index_.clear();
        bytes_ = 0;
    }

  private:
    using Entry = std::pair<std::string, Platform::Picture>;
    // Four bytes per pixel, widened before multiplying so that a large picture does not overflow
    // int.
    static std::size_t Bytes(const Platform::Picture& picture) {
        return static_cast<std::size_t>(picture.width()) *
               static_cast<std::size_t>(picture.height()) * 4;
    }
    // The entry is erased last, because its picture and key are still needed for the count and the
    // index.
    void Drop(std::list<Entry>::iterator at) {
        bytes_ -= Bytes(at->second);
        index_.erase(at->first);
        order_.erase(at);
    }
    std::list<Entry> order_;
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t bytes_ = 0;
};

DecodedPictures& Decoded() {
    static DecodedPictures decoded;
    return decoded;
}

// A cache file being read and decoded on the worker (a screenful of tiles hits the cache in the
// same frame); tiles of the same picture wait for the one reading.
struct CacheRead {
    std::shared_ptr<Platform::BackgroundJob> job;
    // The optional stays empty when the file cannot be read or decoded; the waiting routine tests
    // it after the job.
    std::shared_ptr<std::optional<Platform::Picture>> picture;
};

std::unordered_map<std::string, CacheRead>& ReadingCache() {
    static std::unordered_map<std::string, CacheRead> reading;
    return reading;
}

// Returned by value, so each waiter keeps the job and its result after the table entry is erased.
// The job captures the result and the path, not the tile, and can therefore outlast it.
CacheRead ReadCached(const std::filesystem::path& cache) {
    auto& reading = ReadingCache();
    if (const auto found = reading.find(cache.string()); found != reading.end())
        return found->second;
    CacheRead read{nullptr, std::make_shared<std::optional<Platform::Picture>>()};
    read.job = Platform::BackgroundJob::Start([picture = read.picture, cache] {
        const auto bytes = Platform::Files::ReadAll(cache);
        if (bytes) *picture = Platform::Picture::Decode(*bytes);
    });
    reading.emplace(cache.string(), read);
    return read;
}
}  // namespace

const Platform::StaticState::Reset QuizPackData::registered{&QuizPackData::Reset};

// Clears what outlives a single tile; any new state shared between tiles needs its line here.
void QuizPackData::Reset() {
    inFlight_ = 0;
    Decoded().Clear();
    ReadingCache().clear();
}

namespace {

// "packs/animals/cat.png" gives "cat.png"; a name without a separator comes back unchanged.
std::string LastSegment(const std::string& name) {
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Frees a download slot however the loading routine ends (finished, stopped, destroyed).
struct SlotGuard {
    int* count;
    ~SlotGuard() {
        if (count) --*count;
    }
};

struct DisposeUnlessDone {
    Platform::HttpClient::Request request;
    // Only a routine destroyed in mid-download finds the request unfinished; a completed one is
    // left alone.
    ~DisposeUnlessDone() {
        if (request && !request->IsDone()) request->Dispose();
    }
};

}  // namespace

void QuizPackData::Awake() {
    if (auto* button = gameObject().GetComponent<Platform::Button>()) {
        button->onClick.Add([this] { SelectPackage(); });
    }
}

void QuizPackData::OnDestroy() {
    // The loads use this tile after their waits, so they must not resume once it is gone.
    Platform::StopRoutines(this);
}

// A copied tile starts with the template's pointers. A scene pointer added to the class must be
// mapped here too, or each copy would change the template's objects.
void QuizPackData::RemapReferences(const Platform::CloneMap& map) {
    packTitle = map(packTitle);
    packPercantage = map(packPercantage);
    packPrice = map(packPrice);
    percantageObject = map(percantageObject);
    priceObject = map(priceObject);
    packageImage = map(packageImage);
    tickImageObj = map(tickImageObj);
}

std::filesystem::path QuizPackData::CachePath(const std::string& name) {
    return SaveFile::InDataDir(SaveFile::DownloadDir) / LastSegment(name);
}

std::filesystem::path QuizPackData::ThumbnailCache(const QuizCore::PackageData& data) {
    // The slug "animals" gives "animals.thumbnail.jpg".
    return CachePath(LastSegment(data.package_slug) + ".thumbnail.jpg");
}

// Also called when a tile changes lists, so each case must undo what the former kind showed: a
// bought pack, for example, gains its progress and loses its price.
void QuizPackData::SetQuizPackData(const std::shared_ptr<PackageData>& data, int packIndex) {
    packageData = data;
    packType = packIndex;
    if (!data) return;
    if (packTitle) packTitle->text = data->package_name;
    if (packPercantage) {
        // Halves round away from zero: 62.5 shows as "63%".
        packPercantage->text =
            std::to_string(static_cast<int>(std::lround(data->percentage))) + "%";
    }
    // Taken once, before a load can replace it; on a later call the image may already hold a pack
    // picture.
    if (packageImage && !templatePicture_) templatePicture_ = packageImage->picture;
    switch (packIndex) {
        case QuizPacksController::AllPacks:
            if (percantageObject) percantageObject->SetActive(false);
            break;
        case QuizPacksController::YourPacks:
            if (percantageObject) percantageObject->SetActive(true);
            if (priceObject) priceObject->SetActive(false);
            break;
        case QuizPacksController::CompletedPacks:
            if (percantageObject) percantageObject->SetActive(true);
            if (priceObject) priceObject->SetActive(false);
            if (tickImageObj) tickImageObj->SetActive(true);
            if (packPercantage) packPercantage->gameObject().SetActive(false);
            break;
        default:
            break;
    }
    // New data needs new loads, even if those of the former pack were started.
    loadsStarted_ = false;
    if (near_) StartLoads();
}

void QuizPackData::StartLoads() {
    // One start per pack and approach; SetQuizPackData and SetNearScreen(false) clear the flag.
    if (loadsStarted_ || !packageData) return;
    loadsStarted_ = true;
    const PackageData& data = *packageData;
    Platform::StartRoutine(
        this,
        LoadPicture(data.package_image, CachePath(data.package_image_name), Target::PackPicture),
        "PackPicture");
    Platform::StartRoutine(
        this, LoadPicture(data.package_thumbnail_image, ThumbnailCache(data), Target::Thumbnail),
        "Thumbnail");
}

void QuizPackData::SetNearScreen(bool near) {
    // The list repeats its answer on every refresh, so an unchanged one must neither restart nor
    // stop anything.
    if (near == near_) return;
    near_ = near;
    if (near) {
        StartLoads();
        return;
    }
    Platform::StopRoutines(this);
    loadsStarted_ = false;
    thumbnailImage = {};
    // Until a pack picture has been shown, the image still holds the template's picture and needs
    // no change.
    if (packPictureLoaded_ && packageImage) packageImage->picture = templatePicture_;
    packPictureLoaded_ = false;
}

// The parameters are taken by value because the routine outlives the call that starts it;
// references could dangle after the first wait. An existing cache file wins over the URL, which is
// used only on a miss.
Platform::Routine QuizPackData::LoadPicture(std::string url, std::filesystem::path cache,
                                            Target target) {
    if (Platform::Files::Exists(cache)) {
        co_await Platform::WaitForSeconds(CacheDelaySeconds);
        if (const Platform::Picture* known = Decoded().Find(cache.string())) {
            Show(*known, target);
            co_return;
        }
        const CacheRead read = ReadCached(cache);
        co_await Platform::WaitFor(*read.job);
        // The first waiter to resume removes the entry; the others hold their own copy of the
        // read.
        ReadingCache().erase(cache.string());
        // Another tile of the same picture may have been first: share its pixels and texture.
        if (const Platform::Picture* known = Decoded().Find(cache.string())) {
            Show(*known, target);
            co_return;
        }
        // Tests the optional inside the shared pointer, not the pointer.
        if (!*read.picture) {
            // Left as it is: the tile keeps the template's picture.
            Log::Error("The cached picture " + cache.string() + " cannot be decoded");
            co_return;
        }
        Decoded().Put(cache.string(), **read.picture);
        Show(**read.picture, target);
        co_return;
    }
    if (url.empty()) co_return;
    // Keep any co_await out of the gap between this wait and the increment, or another tile could
    // pass the same check and exceed MaxDownloads.
    co_await Platform::WaitUntil([] { return inFlight_ < MaxDownloads; });
    ++inFlight_;
    // Declared before the dispose guard, so it is destroyed after it: the download stops before
    // its slot is freed. The slot stays taken through decoding and writing as well.
    SlotGuard slot{&inFlight_};
    const Platform::HttpClient::Request request = Platform::HttpClient::GetPicture(url);
    // A tile scrolled away stops this routine: its download stops too, and frees its slot.
    const DisposeUnlessDone dispose{request};
    co_await Platform::WaitFor(*request);
    // The tile keeps its present picture, and since loadsStarted_ stays set, the load is tried
    // again only after the tile has moved away and back or been given its data anew.
    if (!request->Succeeded()) {
        Log::Error(request->Error());
        co_return;
    }
    // Decoded, re-encoded and written (temporary file, sync, rename) on the worker, which runs
    // its jobs in order, so the pictures show in the order their downloads ended. A tile that
    // goes away meanwhile still gets its cache file.
    struct Stored {
        std::optional<Platform::Picture> picture;
        bool written = false;
    };
    // Shared with the job, which may still be filling it after this routine has been stopped.
    const auto stored = std::make_shared<Stored>();
    const auto job =
        Platform::BackgroundJob::Start([stored, cache, body = request->ResponseBody()] {
            stored->picture = Platform::Picture::Decode(body);
            if (!stored->picture) return;
            const std::string jpeg = stored->picture->EncodeJpeg(JpegQuality);
            // An empty encoding is not written, since any existing file counts as a cache hit from
            // then on.
            stored->written = !jpeg.empty() && Platform::Files::WriteAtomic(cache, jpeg);
        });
    co_await Platform::WaitFor(*job);
    if (!stored->picture) {
        Log::Error("The picture " + url + " cannot be decoded");
        co_return;
    }
    // Shown before the write is checked, so a full disk does not cost the player the picture.
    Show(*stored->picture, target);
    if (!stored->written) {
        Log::Error("The picture cache " + cache.string() + " could not be written");
        co_return;
    }
    // Only a written picture is kept: Find is reached only when the cache file exists, so an
    // unwritten one would take up room without being found.
    Decoded().Put(cache.string(), *stored->picture);
}

void QuizPackData::Show(const Platform::Picture& picture, Target target) {
    // The tile does not draw its thumbnail; it is kept for PictureForDetails.
    if (target == Target::Thumbnail) {
        thumbnailImage = picture;
        return;
    }
    if (packageImage) packageImage->picture = picture;
    packPictureLoaded_ = true;
}

// Called after the attempt count has been raised, and works from the counts rather than the stored
// percentage: 7 of 12 answered gives 58%.
void QuizPackData::SetUpdatePackageData(const std::shared_ptr<PackageData>& data) {
    packageData = data;
    if (!data) return;
    const int percentage = GetPercentage();
    if (packPercantage) packPercantage->text = std::to_string(percentage) + "%";
    AnalyticsController* analytics = AnalyticsController::instance;
    if (!analytics) return;
    // The halfway event is tied to the rounded share, for example 5 of 10, and goes under the
    // current package's slug; the average below goes under that of data.
    if (percentage == 50 && QuizCore::UserGameData::currentPackage) {
        analytics->LogEventWithParameter(QuizCore::UserGameData::currentPackage->package_slug,
                                         {AnalyticsParameter("50percentage_complete", 1)});
    }
    analytics->LogEventWithParameter(data->package_slug,
                                     {AnalyticsParameter("Average_Pack", percentage)});
}

int QuizPackData::GetPercentage() const {
    // No pack gives 0, as does one without questions. Halves round to the even neighbour: 5 of 8
    // is 62.5 and gives 62.
    return packageData ? QuizPacksController::GetPercentage(*packageData) : 0;
}

// While an expected thumbnail is still loading the result is empty, not the pack picture. A
// thumbnail is expected when the pack has a URL for it or its cache file exists.
Platform::Picture QuizPackData::PictureForDetails() const {
    if (thumbnailImage) return thumbnailImage;
    const bool hasThumbnail =
        packageData && (!packageData->package_thumbnail_image.empty() ||
                        Platform::Files::Exists(ThumbnailCache(*packageData)));
    if (!hasThumbnail && packPictureLoaded_ && packageImage) return packageImage->picture;
    return {};
}

void QuizPackData::SelectPackage() {
    if (!packageData) return;
    // This also ignores a pack without questions, where both counts are 0.
    if (packageData->total_attemping == packageData->total_question) return;
    // Cleared before the pack is announced, so handlers of the event already find it false.
    QuizCore::UserGameData::isQuizOfDayPlay = false;
    if (QuizPacksController::instace)
        QuizPacksController::instace->SelectPackProduct(packageData, PictureForDetails(), packType);
    if (AudioController::instance) AudioController::instance->TapOpenSound();
    if (QuizView::QuizPacksView::instance) QuizView::QuizPacksView::instance->NextTutorial();
}

}  // namespace QuizController
