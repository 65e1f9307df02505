#pragma once
// One pack tile of the pack list: the pack's name and picture, and by its list kind the price
// (packs to unlock), the progress (your packs) or the finished mark (completed packs). It loads
// the pack picture and the thumbnail from the flat picture cache in DownloadFile, or from the
// server on a miss, storing what it downloaded there as JPEG. A tap announces the pack.
//
// A tile far from the screen holds no picture: the list tells each tile whether it is near
// (SetNearScreen); a tile moved away gives its pictures back and stops their loads, and loads them
// again when it comes near. Decoded pictures are also kept in one cache of bounded size
// (DecodedCacheBytes), so scrolling back does not decode again, and memory does not grow with
// the number of packs.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "core/PackageData.h"
#include "platform/loop/Routine.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Picture.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class GameObject;
class Image;
class Text;
}  // namespace Platform

namespace QuizController {

class QuizPackData : public Platform::Behaviour {
  public:
    QuizPackData() = default;
    QuizPackData(const QuizPackData& other) = default;

    // Picture downloads running at once across all tiles; the others wait their turn.
    static constexpr int MaxDownloads = 4;
    // A cache hit is shown this long after the load starts.
    static constexpr double CacheDelaySeconds = 0.1;
    static constexpr int JpegQuality = 75;
    // What the cache of decoded pictures holds at most, beyond the pictures tiles are showing.
    static constexpr std::size_t DecodedCacheBytes = 48u << 20;

    // Scene values on the template (remapped in each copy).
    Platform::Text* packTitle = nullptr;
    Platform::Text* packPercantage = nullptr;
    Platform::Text* packPrice = nullptr;
    Platform::GameObject* percantageObject = nullptr;
    Platform::GameObject* priceObject = nullptr;
    Platform::Image* packageImage = nullptr;
    Platform::GameObject* tickImageObj = nullptr;

    // Empty until the thumbnail has loaded.
    Platform::Picture thumbnailImage;
    std::shared_ptr<QuizCore::PackageData> packageData;
    int packType = 0;

    // Wires the tile's button (on its own object) to SelectPackage.
    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const Platform::CloneMap& map) override;

    // Shows the pack as list kind packIndex and, near the screen, starts both picture loads.
    void SetQuizPackData(const std::shared_ptr<QuizCore::PackageData>& data, int packIndex);
    // Near: the pictures are loaded (or kept). Far: they are given back, their loads stopped,
    // and the tile shows the template's picture. A tile is near until told otherwise.
    void SetNearScreen(bool near);
    bool nearScreen() const { return near_; }
    // The progress after one more answer, with its analytics.
    void SetUpdatePackageData(const std::shared_ptr<QuizCore::PackageData>& data);
    int GetPercentage() const;
    // The tile's tap: nothing for a finished pack; otherwise the pack is announced.
    void SelectPackage();

    // "DownloadFile/" + the last path segment of `name`.
    static std::filesystem::path CachePath(const std::string& name);
    // The thumbnail's cache file: apart from the pack picture's (named by package_image_name,
    // which the server names after the slug too), so the tile never shows one for the other.
    static std::filesystem::path ThumbnailCache(const QuizCore::PackageData& data);
    // The picture a tap hands on: the thumbnail, or for a pack without one the pack picture.
    Platform::Picture PictureForDetails() const;
    // True once the pack picture has replaced the template's.
    bool packPictureLoaded() const { return packPictureLoaded_; }
    static int downloadsInFlight() { return inFlight_; }

  private:
    enum class Target { PackPicture, Thumbnail };
    Platform::Routine LoadPicture(std::string url, std::filesystem::path cache, Target target);
    void Show(const Platform::Picture& picture, Target target);

    void StartLoads();

    bool packPictureLoaded_ = false;
    bool near_ = true;
    bool loadsStarted_ = false;
    Platform::Picture templatePicture_;
    static int inFlight_;
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizController
