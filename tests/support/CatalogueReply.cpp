/*
 * Builds the reply text from the real packs in catalogue.json. One loop takes the source packs in
 * turn, starting over when they run out, and gives each copy a new id; the remainder of its index
 * by three decides its list, unlock state and progress. Ordered JSON keeps the fields in the order
 * they are set. With a count above 0 the content needs at least one pack, and each pack used at
 * least one question, since both sizes serve as divisors.
 */
#include "support/CatalogueReply.h"

#include <nlohmann/json.hpp>

#include "platform/store/Files.h"

namespace Testing {

std::string CatalogueReply(const CatalogueShape& shape) {
    const auto content = nlohmann::json::parse(
        Platform::Files::ReadAll(shape.contentDir / "catalogue.json").value());
    const auto& packs = content["packs"];
    const std::string& origin = shape.origin;
    nlohmann::ordered_json reply;
    reply["ResultCode"] = "1";
    reply["Message"] = "Packages list";
    reply["packages"] = nlohmann::ordered_json::array();
    reply["your_packages"] = nlohmann::ordered_json::array();
    reply["completed_packages"] = nlohmann::ordered_json::array();
    for (int i = 0; i < shape.count; ++i) {
        const auto& source = packs[static_cast<std::size_t>(i) % packs.size()];
        const std::string slug = source["package_slug"];
        const int questions = static_cast<int>(source["questions"].size());
        // With 10 questions and a step of 3, pack 6 has 18 % 10 = 8 answered, which gives 80
        // percent below.
        const int answered = (i * shape.progressStep) % questions;
        nlohmann::ordered_json pack;
        pack["package_id"] = std::to_string(shape.firstId + i);
        pack["package_name"] = source["package_name"];
        pack["package_description"] = source["package_description"];
        pack["package_image"] = origin + "/content/package_images/" + slug + ".jpg";
        pack["package_image_name"] = slug + ".jpg";
        pack["zip_path"] = origin + "/content/packs/" + slug + ".zip";
        pack["package_slug"] = slug;
        pack["package_other_name"] = source["package_other_name"];
        pack["is_unlocked"] = i % 3 == 2 ? 0 : 1;
        pack["package_thumbnail_image"] = origin + "/content/thumbnails/" + slug + ".jpg";
        pack["package_price"] = source["package_price"];
        pack["total_question"] = questions;
        pack["total_attemping"] = i % 3 == 1 ? questions : answered;
        pack["percentage"] = i % 3 == 1 ? 100 : answered * 100 / questions;
        if (shape.hintCoins) {
            pack["hint_coin"] = source["hint_coin"];
            pack["hint_advertise_coin"] = source["hint_advertise_coin"];
        }
        // The same remainder picks the fields above and the list here, so they have to be changed
        // together.
        const char* list = i % 3 == 0   ? "your_packages"
                           : i % 3 == 1 ? "completed_packages"
                                        : "packages";
        reply[list].push_back(pack);
    }
    return reply.dump();
}

}  // namespace Testing
