/*
 * Looks into a pack's zip archive through libzip and decides, in memory, whether its pictures suit
 * a pack of the given number of questions. Check narrows the entries in steps: names first, then
 * the shared folder, then the picture count, and only then the costly reading and decoding, so a
 * wrong count is told without unpacking a byte. The first fault ends the check and its reason goes
 * into the result. Start runs the same Check on a thread owned by a Job, whose done_ flag hands
 * result_ over to the waiting side.
 */
#include "play/PackArchiveCheck.h"

#include <zip.h>

#include <string_view>
#include <vector>

#include "platform/render/Picture.h"

namespace QuizController {

namespace {

// The largest picture read to be decoded; the extractor refuses bigger entries anyway.
constexpr zip_uint64_t MaxPictureBytes = 8ull << 20;

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Entries that are not the pack's: directories and what macOS adds beside the files.
bool PassedOver(std::string_view name) {
    if (name.empty() || name.back() == '/') return true;
    if (name.rfind("__MACOSX/", 0) == 0) return true;
    const auto cut = name.find_last_of('/');
    // Only the last part of the path is tested: "animals/._cat.jpg" is passed over, "._x/cat.jpg"
    // is not.
    const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
    return last.rfind("._", 0) == 0;
}

// The index is the entry's place in the archive, kept because skipped entries make it differ from
// the place in the vector.
struct Entry {
    zip_uint64_t index;
    std::string name;
};

}  // namespace

// A return after the archive is open has to close it first; ok stays false on the early ones.
PackArchiveCheck::Result PackArchiveCheck::Check(const std::filesystem::path& archive,
                                                 int totalQuestion) {
    Result result;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip) {
        result.error = "not a zip archive";
        return result;
    }
    std::vector<Entry> files;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        if (PassedOver(name)) continue;
        files.push_back({static_cast<zip_uint64_t>(i), name});
    }
    // One folder holding everything is the pack's folder, as a zip tool makes it.
    std::string root;
    // The first file proposes the root and the others must share it: "animals/cat.jpg" proposes
    // "animals/", and a "readme.txt" beside that folder clears it, after which the picture counts
    // as lying in a folder. The slash belongs to the root, so "animals2/" does not match.
    if (!files.empty()) {
        const auto cut = files.front().name.find('/');
        if (cut != std::string::npos) {
            root = files.front().name.substr(0, cut + 1);
            for (const Entry& f : files) {
                if (f.name.rfind(root, 0) != 0) {
                    root.clear();
                    break;
                }
            }
        }
    }
    std::vector<Entry> pictures;
    for (const Entry& f : files) {
        const std::string inside = f.name.substr(root.size());
        // The ending is case-sensitive: "CAT.JPG" is not counted.
        if (!EndsWith(inside, ".jpg")) continue;
        if (inside.find('/') != std::string::npos) {
            result.error = "the picture " + f.name + " lies in a folder";
            zip_close(zip);
            return result;
        }
        pictures.push_back(f);
    }
    result.pictures = static_cast<int>(pictures.size());
    if (result.pictures != totalQuestion) {
        result.error = std::to_string(result.pictures) + " pictures for " +
                       std::to_string(totalQuestion) + " questions";
        zip_close(zip);
        return result;
    }
    for (const Entry& picture : pictures) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The size must be known and within the limit before it is used to allocate the buffer
        // below.
        if (zip_stat_index(zip, picture.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
            stat.size > MaxPictureBytes) {
            result.error = "the picture " + picture.name + " is too big or unreadable";
            break;
        }
        std::string bytes(static_cast<std::size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(zip, picture.index, 0);
        // An entry that cannot be opened gives -1, which equals no size and so fails the test
        // below.
        const zip_int64_t read = file ? zip_fread(file, bytes.data(), stat.size) : -1;
        if (file) zip_fclose(file);
        // The casts matter where char is signed: a 0xFF byte would otherwise compare as -1.
        const bool jpeg = bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                          static_cast<unsigned char>(bytes[1]) == 0xD8 &&
                          static_cast<unsigned char>(bytes[2]) == 0xFF;
        if (read != static_cast<zip_int64_t>(stat.size) || !jpeg ||
            !Platform::Picture::Decode(bytes)) {
            result.error = "the picture " + picture.name + " is not a JPEG that decodes";
            break;
        }
    }
    zip_close(zip);
    result.ok = result.error.empty();
    return result;
}

PackArchiveCheck::Job::~Job() {
    Wait();
}

// A job without a thread, or one already joined, is not joinable, so calling this again is
// harmless.
void PackArchiveCheck::Job::Wait() {
    if (worker_.joinable()) worker_.join();
}

std::shared_ptr<PackArchiveCheck::Job> PackArchiveCheck::Start(std::filesystem::path archive,
                                                               int totalQuestion) {
    auto job = std::make_shared<Job>();
    Job* raw = job.get();  // the job outlives its thread: its destructor joins it
    // The thread gets a plain pointer: were it to hold the shared_ptr, it could drop the last
    // reference and the destructor would join its own thread.
    raw->worker_ = std::thread([raw, archive = std::move(archive), totalQuestion] {
        raw->result_ = Check(archive, totalQuestion);
        // Stored last, with release: whoever reads true through IsDone() also sees the whole
        // result_.
        raw->done_.store(true, std::memory_order_release);
    });
    return job;
}

}  // namespace QuizController
