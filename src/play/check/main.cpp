// marlowen-pack-check: says, a line a fault, what a player would meet in a pack before an
// operator puts it on the server. Exits 0 when there is no fault, 1 when there is, 2 on a wrong
// command line.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/loop/Log.h"
#include "play/PackCheck.h"

namespace {

constexpr const char* Usage =
    "usage: marlowen-pack-check [--slug SLUG] ARCHIVE PACK_FILE\n"
    "  ARCHIVE    the pack's zip archive, as players download it (packs/<slug>.zip)\n"
    "  PACK_FILE  the server's catalogue.json, one pack of it, or a pack source of the content\n"
    "             tool (content/packs/<slug>.json)\n"
    "  --slug     the pack to take from a catalogue (default: the archive's name without .zip)\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string slug;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--slug" && i + 1 < argc) {
            slug = argv[++i];
        } else if (arg.starts_with("-")) {
            std::fprintf(stderr, "marlowen-pack-check: unknown option %s\n%s", arg.c_str(), Usage);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    Platform::Log::SetEchoToStderr(false);
    const auto report = QuizController::PackCheck::Run(files[0], files[1], slug);
    for (const std::string& fault : report.faults) std::printf("%s\n", fault.c_str());
    std::printf("%s\n", report.summary.c_str());
    return report.ok() ? 0 : 1;
}
