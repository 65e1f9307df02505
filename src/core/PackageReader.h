#pragma once
// Reads one package object of a catalogue or user reply into a new PackageData, keys in the order
// the catalogue lists them so the first fault reported is the first one met. Lives in core so the
// stored catalogue and user forms can be read and checked here; the catalogue's
// QuizPacksController::PaserPackageData is the name the other layers call.
#include <memory>
#include <nlohmann/json.hpp>

#include "core/PackageData.h"
#include "core/PackageListData.h"

namespace QuizCore {

class PackageReader {
  public:
    PackageReader() = delete;

    // Required keys missing, null or of the wrong kind throw ReadError; the optional
    // package_thumbnail_image, hint_coin and hint_advertise_coin give "", 0 and 0 when absent.
    // package_type is never read.
    static std::shared_ptr<PackageData> Read(const nlohmann::json& package);

    // The catalogue form (the packages reply, QuizPack.json) as read, up to a fault.
    struct Catalogue {
        bool accepted = false;  // ResultCode 1: the lists are the reply's
        PackageList lists[3];   // packages, your_packages, completed_packages
        int whole = 0;          // lists read to their end; a fault stopped the one at this index
    };
    // ResultCode; with 1 `into` is accepted and the three lists are read into it in turn. A fault
    // throws ReadError with `into` holding what was read. Any other ResultCode leaves it not
    // accepted; its Message, when there is one, is read and not used. Touches no shared state,
    // so it may run on a worker.
    static void ReadCatalogue(const nlohmann::json& reply, Catalogue& into);
    // An accepted reading into PackageListData as the reading rules ask: the lists read before a
    // fault are replaced, the list of the fault keeps what was read of it, the later ones stay.
    static void ReplaceLists(Catalogue& read);
};

}  // namespace QuizCore
