#pragma once
// Reads one package object of a catalogue or user reply into a new PackageData, keys in the order
// the catalogue lists them so the first fault reported is the first one met. Lives in core so the
// stored catalogue and user forms can be read and checked here; the catalogue's
// QuizPacksController::PaserPackageData is the name the other layers call.
#include <memory>
#include <nlohmann/json.hpp>

#include "core/PackageData.h"

namespace QuizCore {

class PackageReader {
  public:
    PackageReader() = delete;

    // Required keys missing, null or of the wrong kind throw ReadError; the optional
    // package_thumbnail_image, hint_coin and hint_advertise_coin give "", 0 and 0 when absent.
    // package_type is never read.
    static std::shared_ptr<PackageData> Read(const nlohmann::json& package);
};

}  // namespace QuizCore
