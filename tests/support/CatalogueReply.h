#pragma once
// The catalogue reply the server would send for a long catalogue of the shipped packs: the packs
// of a content build's catalogue.json over and over under new ids, one in three of them among the
// player's started packs, one in three completed and the rest not unlocked yet. For the screen
// tests and the benchmarks, which want real content rather than made-up packs.
#include <filesystem>
#include <string>

namespace Testing {

struct CatalogueShape {
    std::filesystem::path contentDir;  // a content build, holding catalogue.json
    std::string origin;                // the server the pictures and archives come from
    int count = 0;
    int firstId = 1000;
    // Pack i of the started ones has answered (i * progressStep) % its questions.
    int progressStep = 1;
    // Each pack carries its hint_coin and hint_advertise_coin (left out, they read as 0).
    bool hintCoins = false;
};

std::string CatalogueReply(const CatalogueShape& shape);

}  // namespace Testing
