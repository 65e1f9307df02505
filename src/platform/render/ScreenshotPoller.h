#pragma once
// Headless screenshots at known moments of a run, for the docs and the screen checks. Each shot
// is taken once: `holdSeconds` after the frame its condition first held (0: in that very frame).
// Poll once per frame, on the frame loop; the conditions are asked only until they hold.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

class Host;
class Loop;

class ScreenshotPoller {
  public:
    // PNGs go to `dir` as "<name>.png" (the directory is made on the first shot).
    ScreenshotPoller(const Host& host, const Loop& loop, std::filesystem::path dir);

    void Add(std::string name, std::function<bool()> ready, double holdSeconds = 0);
    void Poll();

  private:
    struct Shot {
        std::string name;
        std::function<bool()> ready;
        double holdSeconds;
        double readyAt = -1;
        bool taken = false;
    };
    void Take(Shot& shot);

    const Host& host_;
    const Loop& loop_;
    std::filesystem::path dir_;
    std::vector<Shot> shots_;
};

}  // namespace Platform
