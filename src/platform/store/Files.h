#pragma once
// The two directories the game knows: the persistent data directory (read-write) and the
// read-only assets directory. Whole-file writes replace the file atomically, so a crash at any
// moment leaves either the old or the new content, never a torn file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Files {
  public:
    using Path = std::filesystem::path;

    // Defaults: $XDG_DATA_HOME/marlowen (or ~/.local/share/marlowen) and the repo's assets/.
    static const Path& DataDir();
    static const Path& AssetsDir();
    static void SetDataDir(const Path& dir);  // created when missing
    static void SetAssetsDir(const Path& dir);
    static Path DefaultDataDir();
    // The first existing of <exeDir>/../assets, <exeDir>/../../assets ... (four levels up), then
    // $MARLOWEN_SOURCE_DIR/assets, then ./assets (returned even when missing, so the error names
    // it).
    static Path FindAssetsDir(const Path& exeDir);
    // FindAssetsDir for the directory of the running executable.
    static Path DefaultAssetsDir();

    static std::optional<std::string> ReadAll(const Path& path);
    // Temporary file in the same directory, flush, fsync, rename over the target, fsync the
    // directory. Returns false (and logs why) when any step fails; the old file is then intact,
    // except when only the final directory sync failed: the new content is then in place but may
    // not survive a power loss. A kill mid-write can leave a hidden ".<name>.tmp.*" file behind.
    // `mode` is the new file's permission bits before the umask (0600: the owner's alone, from
    // the first byte on).
    static bool WriteAtomic(const Path& path, std::string_view bytes, unsigned mode = 0666);
    static bool Exists(const Path& path);
    static bool IsDirectory(const Path& path);
    static bool MakeDirectories(const Path& dir);
    // Deletes a file; false when it did not exist or could not be removed.
    static bool Delete(const Path& path);
    // Regular files directly inside dir whose name ends with ending (e.g. ".json", ".jpg"),
    // sorted by name; an empty ending lists every file. A missing dir gives an empty list.
    static std::vector<Path> List(const Path& dir, std::string_view ending = {});
};

}  // namespace Platform
