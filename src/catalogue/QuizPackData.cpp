/*
 * Fills one pack tile, loads its two pictures and answers its tap. SetQuizPackData sets the texts
 * and the parts shown for a list kind, then starts two LoadPicture routines, which read the cache
 * folder or the server and hand their picture to Show. Tiles share the decoded pictures and the
 * count of running downloads, so a picture one tile has stored is ready for the next.
 * SelectPackage passes the pack and the picture chosen by PictureForDetails to
 * QuizPacksController, which calls back here when the pack changes list or gains an answer.
 */
#include "catalogue/QuizPackData.h"

#include <cmath>
#include <map>
#include <string>

#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/SaveFile.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "platform/Button.h"
#include "platform/CloneMap.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/StaticState.h"
#include "platform/Text.h"

namespace QuizController {

using Platform::Log;
using QuizCore::PackageData;

int QuizPackData::inFlight_ = 0;

namespace {
// Each cache file decoded once per run: tiles of the same picture share its pixels and its one
// texture, and tiles rebuilt after a sign-in do not decode again.
std::map<std::string, Platform::Picture>& Decoded() {
    static std::map<std::string, Platform::Picture> decoded;
    return decoded;
}
}  // namespace

const bool QuizPackData::registered = Platform::StaticState::Register(&QuizPackData::Reset);

void QuizPackData::Reset() {
    inFlight_ = 0;
    Decoded().clear();
}

namespace {

// Cuts at the last slash of either kind: "packs/a/cat.jpg" gives "cat.jpg". Names with the same
// last segment therefore share one cache file.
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

}  // namespace

void QuizPackData::Awake() {
    if (auto* button = gameObject().GetComponent<Platform::Button>()) {
        button->onClick.Add([this] { SelectPackage(); });
    }
}

void QuizPackData::OnDestroy() {
    // The loading routines write to this tile's members after their waits, so they must not
    // outlive it.
    Platform::StopRoutines(this);
}

void QuizPackData::RemapReferences(const Platform::CloneMap& map) {
    // A copy starts out pointing at the template's parts until this swaps each pointer for its
    // own. A new scene pointer needs a line here, or the copies would change the template's part.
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

void QuizPackData::SetQuizPackData(const std::shared_ptr<PackageData>& data, int packIndex) {
    packageData = data;
    packType = packIndex;
    if (!data) return;
    if (packTitle) packTitle->text = data->package_name;
    if (packPercantage) {
        packPercantage->text =
            std::to_string(static_cast<int>(std::lround(data->percentage))) + "%";
    }
    // A tile is dressed again when its pack changes list, so a later kind also switches off what
    // an earlier one left on, such as the price once the pack is in your packs.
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
    Platform::StartRoutine(
        this,
        LoadPicture(data->package_image, CachePath(data->package_image_name), Target::PackPicture),
        "PackPicture");
    // Filed under the slug: "animals/cats" is kept as cats.jpg. PictureForDetails builds the same
    // path, so the two must change together.
    Platform::StartRoutine(
        this,
        LoadPicture(data->package_thumbnail_image,
                    CachePath(LastSegment(data->package_slug) + ".jpg"), Target::Thumbnail),
        "Thumbnail");
}

// Takes url and cache by value because the routine goes on after SetQuizPackData has returned,
// when references to its temporaries would dangle. A file on disk wins over the url.
Platform::Routine QuizPackData::LoadPicture(std::string url, std::filesystem::path cache,
                                            Target target) {
    if (Platform::Files::Exists(cache)) {
        co_await Platform::WaitForSeconds(CacheDelaySeconds);
        // Looked up after the delay, so a tile that waited alongside another can use what that one
        // has just decoded.
        const auto known = Decoded().find(cache.string());
        if (known != Decoded().end()) {
            Show(known->second, target);
            co_return;
        }
        const auto bytes = Platform::Files::ReadAll(cache);
        const auto picture = bytes ? Platform::Picture::Decode(*bytes) : std::nullopt;
        if (!picture) {
            // Left as it is: the tile keeps the template's picture.
            Log::Error("The cached picture " + cache.string() + " cannot be decoded");
            co_return;
        }
        Decoded()[cache.string()] = *picture;
        Show(*picture, target);
        co_return;
    }
    if (url.empty()) co_return;
    co_await Platform::WaitUntil([] { return inFlight_ < MaxDownloads; });
    // Nothing suspends between the end of the wait and this count, so the slot is taken in the
    // same step in which it was seen free. The guard must follow at once, as it gives the slot
    // back on each co_return below.
    ++inFlight_;
    SlotGuard slot{&inFlight_};
    const Platform::HttpClient::Request request = Platform::HttpClient::GetPicture(url);
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        Log::Error(request->Error());
        co_return;
    }
    const auto picture = Platform::Picture::Decode(request->ResponseBody());
    if (!picture) {
        Log::Error("The picture " + url + " cannot be decoded");
        co_return;
    }
    // Shown before it is stored, so a failed encode or write costs the cache file but not the
    // picture on the tile.
    Show(*picture, target);
    const std::string jpeg = picture->EncodeJpeg(JpegQuality);
    if (jpeg.empty() || !Platform::Files::WriteAtomic(cache, jpeg)) {
        Log::Error("The picture cache " + cache.string() + " could not be written");
        co_return;
    }
    Decoded()[cache.string()] = *picture;
}

void QuizPackData::Show(const Platform::Picture& picture, Target target) {
    // The thumbnail is only kept for PictureForDetails; it is not drawn on the tile.
    if (target == Target::Thumbnail) {
        thumbnailImage = picture;
        return;
    }
    if (packageImage) packageImage->picture = picture;
    packPictureLoaded_ = true;
}

void QuizPackData::SetUpdatePackageData(const std::shared_ptr<PackageData>& data) {
    packageData = data;
    if (!data) return;
    const int percentage = GetPercentage();
    if (packPercantage) packPercantage->text = std::to_string(percentage) + "%";
    AnalyticsController* analytics = AnalyticsController::instance;
    if (!analytics) return;
    // Matches 50 exactly: 2 of 4 answers logs it, while a pack of 3 questions steps through 33, 67
    // and 100 without it.
    if (percentage == 50 && QuizCore::UserGameData::currentPackage) {
        analytics->LogEventWithParameter(QuizCore::UserGameData::currentPackage->package_slug,
                                         {AnalyticsParameter("50percentage_complete", 1)});
    }
    analytics->LogEventWithParameter(data->package_slug,
                                     {AnalyticsParameter("Average_Pack", percentage)});
}

int QuizPackData::GetPercentage() const {
    return packageData ? QuizPacksController::GetPercentage(*packageData) : 0;
}

Platform::Picture QuizPackData::PictureForDetails() const {
    if (thumbnailImage) return thumbnailImage;
    // While a thumbnail is still to come, by url or cache file, the result is an empty picture;
    // the pack picture stands in only for packs that have none.
    const bool hasThumbnail =
        packageData &&
        (!packageData->package_thumbnail_image.empty() ||
         Platform::Files::Exists(CachePath(LastSegment(packageData->package_slug) + ".jpg")));
    if (!hasThumbnail && packPictureLoaded_ && packageImage) return packageImage->picture;
    return {};
}

void QuizPackData::SelectPackage() {
    if (!packageData) return;
    if (packageData->total_attemping == packageData->total_question) return;
    // Cleared before the pack is announced, so the event's handlers already see the flag down.
    QuizCore::UserGameData::isQuizOfDayPlay = false;
    if (QuizPacksController::instace)
        QuizPacksController::instace->SelectPackProduct(packageData, PictureForDetails(), packType);
    if (AudioController::instance) AudioController::instance->TapOpenSound();
    if (QuizView::QuizPacksView::instance) QuizView::QuizPacksView::instance->NextTutorial();
}

}  // namespace QuizController
