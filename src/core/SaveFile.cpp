/*
 * Turns the process-wide game state into JSON text and stores it in the data directory. The Save
 * methods fill an envelope from the static records, JsonWriter makes the text, and WriteJson puts
 * it on disk or throws. Fixed names go through InDataDir, names from outside through NamedPath,
 * which checks them before a path exists. Because the envelopes are filled from shared state, that
 * step belongs on the thread that changes the state; only the writing of a finished snapshot can
 * be moved elsewhere.
 */
#include "core/SaveFile.h"

#include <cctype>
#include <filesystem>
#include <memory>

#include "core/JsonWriter.h"
#include "core/LogPrivacy.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/QuizPack.h"
#include "core/QuizPackQuestions.h"
#include "core/UserData.h"
#include "core/UserStoreData.h"
#include "core/WriteError.h"
#include "platform/loop/Log.h"

using QuizCore::WriteError;

// Joins without checking, so a name from outside has to come through NamedPath instead.
SaveFile::Path SaveFile::InDataDir(std::string_view name) {
    return Platform::Files::DataDir() / name;
}

bool SaveFile::IsSafeName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    // The length 3 is needed because the literal holds a NUL: a view made without it would end
    // after the backslash.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    // Two dots are refused anywhere, so "a..b" fails as well as "..".
    if (name.find("..") != std::string_view::npos) return false;
    return !std::filesystem::path(name).is_absolute();
}

bool SaveFile::IsGameFileName(std::string_view name) {
    // The stems of everything the game itself keeps in P: the JSON files, the picture cache, the
    // settings of old versions and the log, analytics.jsonl (and its rotated files), the
    // preference store with its journal files, the installation's identifier, the device
    // credential, the purchase journal and the local server's directory. Compared without case,
    // since the data directory may sit on a file system that ignores it.
    static constexpr std::string_view Own[] = {
        "user",      "QuizPack", "StoreData", "DailyReward", "DownloadFile",   "marlowen",
        "analytics", "prefs",    "device-id", "device-key",  "PendingUnlocks", "local-server"};
    // The unpacking's temporary directories, and archives with their part files, which the
    // start-up sweeps away: a pack directory under such a name would go with them.
    if (name.starts_with(".unpack-") || name.ends_with(".zip") || name.ends_with(".zip.part"))
        return true;
    // Without a dot, find gives npos and the whole name is the stem. "User.json.bak" has the stem
    // "User" and matches, ".user" has an empty stem and matches nothing, and "user2" fails on
    // length.
    const std::string_view stem = name.substr(0, name.find('.'));
    for (std::string_view own : Own) {
        if (stem.size() != own.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < own.size() && same; ++i) {
            // tolower is undefined for negative values, which a plain char above 127 can be, hence
            // the casts.
            same = std::tolower(static_cast<unsigned char>(stem[i])) ==
                   std::tolower(static_cast<unsigned char>(own[i]));
        }
        if (same) return true;
    }
    return false;
}

SaveFile::Path SaveFile::NamedPath(std::string_view name, std::string_view ending) {
    if (!IsSafeName(name)) {
        std::string shown;
        // A NUL is spelled out as \0, since the text is later read through what(), a C string that
        // would end there.
        for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        throw WriteError("refused the name \"" + shown + "\": it would leave the data directory");
    }
    // Tested before the ending is added: a pack called "User" is refused here, as with ".json" it
    // would become "User.json".
    if (IsGameFileName(name)) {
        throw WriteError("refused the name \"" + std::string(name) +
                         "\": it is one of the game's own files");
    }
    // The ending is appended as text; joined with the path operator it would become an entry
    // inside a directory called name.
    std::string fileName(name);
    fileName += ending;
    return InDataDir(fileName);
}

void SaveFile::WriteJson(const Path& path, const std::string& json) {
    // The false result becomes an exception so that the callers' next steps, such as logging the
    // save, do not run.
    if (!Platform::Files::WriteAtomic(path, json)) {
        throw WriteError("could not write " + path.filename().string());
    }
}

void SaveFile::SaveUserData() {
    using QuizCore::UserData;
    // Only the fields set below come from UserData; the others keep the defaults of a new record.
    // The score changes from int to text, 120 to "120".
    UserJson file;
    file.data->id = UserData::id;
    file.data->identity_id = UserData::identity_id;
    file.data->coins = UserData::coins;
    file.data->score = std::to_string(UserData::score);
    file.data->your_packages = UserData::your_packages;
    const std::string json = QuizCore::JsonWriter::Write(file);
    WriteJson(InDataDir(UserFile), json);
    Platform::Log::Info("SaveUser " + QuizCore::LogPrivacy::WithoutIdentifiers(json));
}

void SaveFile::SaveQuizPack() {
    using QuizCore::PackageListData;
    QuizPack file;
    // These assignments copy the lists but share the pack records, which is enough here because
    // the text is made before this method returns.
    file.packages = PackageListData::allPackageList;
    file.your_packages = PackageListData::yourPackageList;
    file.completed_packages = PackageListData::completePackageList;
    WriteQuizPack(file, InDataDir(QuizPackFile));
}

QuizPack SaveFile::QuizPackSnapshot() {
    using QuizCore::PackageListData;
    // Makes a new record for each pack, so later changes to the live packs do not show in the
    // snapshot. A null entry stays null, keeping count and positions equal.
    const auto copy = [](const QuizCore::PackageList& list) {
        QuizCore::PackageList out;
        out.reserve(list.size());
        for (const auto& pack : list)
            out.push_back(pack ? std::make_shared<QuizCore::PackageData>(*pack) : nullptr);
        return out;
    };
    QuizPack file;
    file.packages = copy(PackageListData::allPackageList);
    file.your_packages = copy(PackageListData::yourPackageList);
    file.completed_packages = copy(PackageListData::completePackageList);
    return file;
}

void SaveFile::WriteQuizPack(const QuizPack& file, const Path& path) {
    WriteJson(path, QuizCore::JsonWriter::Write(file));
}

// The name only picks the file, so the list in PackageQuestion must already be the one of that
// pack.
void SaveFile::SaveQuizQuestion(const std::string& packageName) {
    SaveDefaultQuizQuestion(packageName, QuizCore::PackageQuestion::packageQuestionList);
}

void SaveFile::SaveDefaultQuizQuestion(const std::string& packageName,
                                       const QuizCore::QuestionList& defaultList) {
    // Comes first so that a refused name throws before anything is built or written.
    const Path path = NamedPath(packageName, ".json");
    QuizPackQuestions file;
    file.questions = defaultList;
    WriteJson(path, QuizCore::JsonWriter::Write(file));
}

void SaveFile::StoreScoreData(const PostScore& postScore) {
    const std::string json = QuizCore::JsonWriter::Write(postScore);
    WriteJson(InDataDir(StoreDataFile), json);
    Platform::Log::Info("PostScore\t" + json);
}

void SaveFile::DeleteAllJsonFiles() {
    // The first file that cannot be deleted ends the loop: those before it are gone, those after
    // it remain.
    for (const Path& file : Platform::Files::List(Platform::Files::DataDir(), ".json")) {
        if (!Platform::Files::Delete(file)) {
            throw WriteError("could not delete " + file.filename().string());
        }
    }
}
