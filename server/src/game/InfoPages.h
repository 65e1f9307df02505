#pragma once
// The small pages the game's settings screen links to on the reference server: the privacy
// policy, the terms of use, the quiz-of-the-day page and the game's store page.
#include <string>
#include <utility>
#include <vector>

class HttpServer;

class InfoPages {
  public:
    InfoPages() = delete;

    // Path and HTML text of each page.
    static std::vector<std::pair<std::string, std::string>> Pages();
    static void AddRoutes(HttpServer& http);
};
