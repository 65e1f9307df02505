#pragma once
// The content the integration tests run the server on: the repo's built content (content/build)
// when it exists, else a tiny catalogue written for the test. Either way the tests learn the
// starter packs and their questions from the catalogue itself, so they hold for both.
#include <filesystem>
#include <string>
#include <vector>

namespace NetTesting {

class ServerContent {
  public:
    struct Question {
        std::string id;
        std::string answer;
    };
    struct Pack {
        std::string id;
        std::string slug;
        std::vector<Question> questions;
    };

    // Uses content/build of the source tree, or writes a tiny catalogue under scratch.
    explicit ServerContent(const std::filesystem::path& scratch);

    const std::filesystem::path& Dir() const { return dir_; }
    // The packs every new user owns, in catalogue order.
    const std::vector<Pack>& Starters() const { return starters_; }

  private:
    std::filesystem::path dir_;
    std::vector<Pack> starters_;
};

}  // namespace NetTesting
