#pragma once
// Writes the game's JSON files into the persistent data directory P and deletes them again. Every
// file is written whole by the JSON writer, replacing the earlier one. A write or delete that
// fails, or a name from the server or the configuration that would leave P, throws WriteError
// before anything is written, so the calling handler stops there; run callers inside RunReader.
#include <string>
#include <string_view>

#include "core/PostScore.h"
#include "core/QuestionData.h"
#include "core/QuizPack.h"
#include "platform/store/Files.h"

class SaveFile {
  public:
    using Path = Platform::Files::Path;

    SaveFile() = delete;

    static constexpr std::string_view UserFile = "user.json";
    static constexpr std::string_view QuizPackFile = "QuizPack.json";
    static constexpr std::string_view StoreDataFile = "StoreData.json";
    static constexpr std::string_view DailyRewardFile = "DailyReward.json";
    static constexpr std::string_view DownloadDir = "DownloadFile";  // cached pack tile pictures

    // user.json from UserData, with registered_date = now; logs "SaveUser " and the JSON.
    static void SaveUserData();
    // QuizPack.json from the three lists of PackageListData.
    static void SaveQuizPack();
    // The three lists as they are now, each pack copied, so that WriteQuizPack can run on another
    // thread while the game goes on changing them.
    static QuizPack QuizPackSnapshot();
    // A snapshot written to `path` (QuizPack.json in P, found on the main thread); touches nothing
    // else, so it may run on the worker.
    static void WriteQuizPack(const QuizPack& file, const Path& path);
    // P/<packageName>.json from PackageQuestion::packageQuestionList; callers pass package_slug.
    static void SaveQuizQuestion(const std::string& packageName);
    // The same with the given list (the starter packs).
    static void SaveDefaultQuizQuestion(const std::string& packageName,
                                        const QuizCore::QuestionList& defaultList);
    // StoreData.json; logs "PostScore", a tab and the JSON.
    static void StoreScoreData(const PostScore& postScore);
    // Every file directly in P whose name ends in ".json"; directories and other files stay.
    static void DeleteAllJsonFiles();

    // P/name for the fixed names above.
    static Path InDataDir(std::string_view name);
    // P/<name><ending> for a name that comes from outside (a package_slug, a package_name, a
    // starter pack name): pack directories, question files, archives. Throws WriteError for a
    // name that IsSafeName refuses or that IsGameFileName finds.
    static Path NamedPath(std::string_view name, std::string_view ending = {});
    // False for a name that would change which path is written: empty, ".", holding "/", "\",
    // "..", a NUL, or absolute.
    static bool IsSafeName(std::string_view name);
    // True for a name that, as a pack's file or directory directly in P, would take the place of
    // one of the game's own files: its part before the first "." is, in any case, one of user,
    // QuizPack, StoreData, DailyReward, DownloadFile, marlowen, analytics, prefs, device-id or
    // device-key or PendingUnlocks; or it is named like the unpacking's directories (".unpack-*")
    // or an archive ("*.zip", "*.zip.part"), which the start-up sweeps away.
    static bool IsGameFileName(std::string_view name);

    // Writes JSON text as the whole file at path; the daily reward handler writes
    // DailyReward.json through here too.
    static void WriteJson(const Path& path, const std::string& json);
};
