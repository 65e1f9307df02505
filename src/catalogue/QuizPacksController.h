#pragma once
// Keeps the catalogue of packs in its three lists (packs to unlock, your packs, completed packs)
// and the pack tiles on the pack list in step with them: entry i of a tile list shows entry i of
// its data list. Fetches the catalogue from the server (QuizPack.json offline), moves packs from
// list to list as they are unlocked and finished, and announces a tapped tile.
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/PackageData.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Event.h"
#include "platform/loop/Routine.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Picture.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class BackgroundJob;
class GameObject;
}  // namespace Platform

namespace Platform {
class ScrollView;
}  // namespace Platform

namespace QuizController {

class QuizPackData;

class QuizPacksController : public Platform::Behaviour {
  public:
    QuizPacksController() = default;
    QuizPacksController(const QuizPacksController&) = delete;
    ~QuizPacksController() override;

    // The one controller of the scene, set when its object is created; not owned.
    static QuizPacksController* instace;
    // A tapped tile: the pack, its thumbnail (empty until loaded) and its list kind (0, 1, 2).
    // Handlers run in the order they were attached.
    static Platform::Event<std::shared_ptr<QuizCore::PackageData>, Platform::Picture, int>
        packageDetailEvent;

    static constexpr int AllPacks = 0;
    static constexpr int YourPacks = 1;
    static constexpr int CompletedPacks = 2;
    // What the player reads when the catalogue could not be had while online.
    static constexpr const char* LoadFailedMessage = "Couldn't load the packs.";
    static constexpr const char* TryAgainTitle = "Try again";
    // What the player reads when the catalogue arrived but the device would not keep it.
    static constexpr const char* StorageFullMessage =
        "Your device is out of space, so the packs could not be saved for offline play. Free "
        "some space; until then the game plays on.";
    static constexpr const char* OkayTitle = "OK";

    // Scene values: the tile template and one container per list (child order is display order).
    Platform::GameObject* spawnQuiz = nullptr;
    Platform::GameObject* allPackParent = nullptr;
    Platform::GameObject* yourPackParent = nullptr;
    Platform::GameObject* completePackParent = nullptr;
    // Where the packs to unlock that are in another language than the player's go, after the
    // ones in theirs; none: every pack to unlock stays under allPackParent.
    Platform::GameObject* otherLanguagePackParent = nullptr;
    // The scroll area the containers lie in. When set, only tiles within a viewport's height of
    // the viewport hold their pictures (QuizPackData::SetNearScreen); unset, every tile does.
    Platform::ScrollView* packScroll = nullptr;

    // The tiles, in the order of the data lists.
    std::vector<QuizPackData*> allPackageListObj;
    std::vector<QuizPackData*> yourPackageListObj;
    std::vector<QuizPackData*> completePackListObj;

    void Awake() override;
    // Makes the picture cache folder.
    void Start() override;
    // Tells the tiles which are near the screen, when the list has scrolled or changed.
    void Update() override;
    void OnDestroy() override;

    // One package object (of a catalogue reply, QuizPack.json or a user reply's your_packages)
    // into a new PackageData. Throws QuizCore::ReadError at the first fault.
    static std::shared_ptr<QuizCore::PackageData> PaserPackageData(const nlohmann::json& package);

    // Shows the busy indicator; online posts user_id to Packages/packages, offline reads
    // QuizPack.json. A fetch that yields nothing hides the indicator and tells the player.
    void GetTotalPacks();
    // Replaces the three lists with the reply's, in the server's order; isSave writes
    // QuizPack.json; then builds the tiles. Returns false when nothing was applied.
    bool ResponseTotalPacks(long responseCode, const std::string& response, bool isSave);
    // One tile per pack of each list, under the list's container; existing tiles stay (callers
    // that fetch again call DeleteAllPacks first). Hides the busy indicator. The first
    // TilesPerFrame tiles are built at once and the rest in slices of that many a frame, so a
    // catalogue of thousands of packs never holds a frame up; whatever needs a tile that is not
    // built yet (a move, a progress, a new catalogue) builds the rest first.
    void SpawnQuizPackages();
    static constexpr std::size_t TilesPerFrame = 150;
    // True while tiles of the last spawn are still to be built.
    bool spawning() const { return spawnLeft_ > 0; }
    // Builds every tile still to be built.
    void FinishSpawning();
    // Raises packageDetailEvent with the arguments as they are.
    void SelectPackProduct(const std::shared_ptr<QuizCore::PackageData>& packData,
                           const Platform::Picture& packSprite, int packIndex);
    // An unlocked pack (and its tile) moves from the packs to unlock to the end of your packs.
    void MovePackge(const std::shared_ptr<QuizCore::PackageData>& pack);
    // One more question of a started pack answered or skipped: total_attemping + 1, the tile's
    // progress, and the pack moves to the completed packs when that reaches total_question.
    // Returns the same record.
    std::shared_ptr<QuizCore::PackageData> StoreSelectedPackageData(
        const std::shared_ptr<QuizCore::PackageData>& pack);
    // A started pack (and its tile) moves to the end of the completed packs; the file is written.
    void YourToComplete(const std::shared_ptr<QuizCore::PackageData>& pack);
    // A started pack's percentage from its progress, and the catalogue file; other packs: nothing.
    void StoreJsonFile(const std::shared_ptr<QuizCore::PackageData>& pack);
    // total_attemping of total_question in whole percent, single precision, halves to even
    // (1 of 8 gives 12); 0 for a pack without questions.
    static int GetPercentage(const QuizCore::PackageData& pack);
    // The started pack (and its tile) moves to the front of your packs; nothing is written.
    void ReOrderPackage(const std::shared_ptr<QuizCore::PackageData>& pack);
    // The packs to unlock in the player's language (GameLanguage::Current) under allPackParent,
    // the others under otherLanguagePackParent, each in the catalogue's order. The packs the
    // player has stay where they are, whatever their language.
    void ArrangeByLanguage();
    // Destroys every tile under the containers and empties the tile lists; the data lists
    // stay as they are.
    void DeleteAllPacks();

  private:
    // allPackParent, or otherLanguagePackParent for a pack in another language than the player's.
    Platform::GameObject* NewPackParent(const QuizCore::PackageData* pack) const;
    // A catalogue reply read into lists of its own, so that the reading (a catalogue of
    // thousands of packs is megabytes of JSON) can run on the worker; applied on the loop.
    struct Reading;
    static void Read(const std::string& response, Reading& reading);
    // The reading made the catalogue in use, as the reading rules ask: lists read before a fault
    // are replaced, the list of the fault keeps what was read of it, and nothing after runs.
    bool Apply(Reading& reading);
    // QuizPack.json from the lists as they are now, written on the worker.
    static std::shared_ptr<Platform::BackgroundJob> StartSave();
    // After the tiles: a save that failed tells the player.
    void Applied(const Platform::BackgroundJob* save);
    // Builds up to `count` more tiles of the last spawn; the first slice's tiles load their
    // pictures at once, later ones once the list finds them near the screen.
    void SpawnSome(std::size_t count, bool firstSlice);

    Platform::Routine WaitForPacks(Platform::HttpClient::Request request);
    // The catalogue saved by the last fetch that worked, when there is one; else the busy
    // indicator off, and the connection notice (offline) or the retry dialog.
    Platform::Routine FetchFailed();
    // QuizPack.json applied as it is; `applied` stays false when there is none or it cannot be
    // read.
    Platform::Routine ApplySavedCatalogue(bool& applied);
    void RefreshNearTiles();

    // What the tiles were last told for: the scroll offset, and whether tiles were made or moved
    // since.
    float nearOffset_ = -1;
    bool tilesChanged_ = true;
    // Tiles of the last spawn still to be built, all lists together.
    std::size_t spawnLeft_ = 0;

    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizController
