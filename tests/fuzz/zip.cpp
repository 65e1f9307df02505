// A downloaded pack archive unpacked over the pack's directory, as a plain pack and as a starter
// archive holding its pack's directory. Whatever the bytes, the extractor must keep its promise:
// a refused archive leaves the pack's directory exactly as it was, an accepted one replaces it
// whole with exactly the files it reports, nothing is ever left beside it, and the archive file is
// removed either way.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Check.h"
#include "platform/loop/Log.h"
#include "platform/store/Files.h"
#include "platform/store/ZipExtractor.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

Testing::TempDir* work = nullptr;

std::size_t CountEntries(const fs::path& dir, bool filesOnly) {
    std::size_t count = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!filesOnly || it->is_regular_file()) ++count;
    }
    return count;
}

void Unpack(std::string_view bytes, std::string_view root) {
    const fs::path packs = work->path() / "packs";
    const fs::path pack = packs / "animals";
    const fs::path archive = work->path() / "animals.zip";
    std::error_code ec;
    fs::remove_all(packs, ec);
    fs::create_directories(pack);
    const std::string old = "the pack as it was";
    Fuzz::Check(Platform::Files::WriteAtomic(pack / "old.png", old), "the old pack is written");
    Fuzz::Check(Platform::Files::WriteAtomic(archive, std::string(bytes)),
                "the archive is written");

    const auto result = Platform::ZipExtractor::Extract(archive, pack, true,
                                                        Platform::ZipExtractor::Limits{}, root);

    Fuzz::Check(!fs::exists(archive), "the archive is removed");
    Fuzz::Check(CountEntries(packs, false) == 1 + CountEntries(pack, false),
                "nothing is left beside the pack's directory");
    if (!result) {
        Fuzz::Check(!result.error.empty(), "a refusal says why");
        Fuzz::Check(
            CountEntries(pack, false) == 1 && Platform::Files::ReadAll(pack / "old.png") == old,
            "a refused archive leaves the pack as it was");
        return;
    }
    Fuzz::Check(result.error.empty(), "an accepted archive has no error");
    Fuzz::Check(CountEntries(pack, true) == result.filesExtracted,
                "the pack holds exactly the files reported");
    for (auto it = fs::recursive_directory_iterator(pack); it != fs::end(it); ++it) {
        Fuzz::Check(it->is_directory() || it->is_regular_file(), "only files and directories");
    }
    Fuzz::Check(Platform::Files::ReadAll(pack / "old.png") != old,
                "the old pack is replaced whole");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform::Log::SetEchoToStderr(false);
    // Every unpacking is synced; in memory that costs nothing.
    if (fs::exists("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
    work = new Testing::TempDir;
    std::atexit([] { delete work; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = Fuzz::Text(data, size);
    Unpack(bytes, {});
    Unpack(bytes, "animals");
    return 0;
}
