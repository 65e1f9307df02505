#pragma once
// Where a screen test saves its screenshots: a directory of its own, so that tests running in
// parallel never race for a file and nothing is written into the source tree. A picture worth
// showing is published: copied to $MARLOWEN_SCREENS_OUT, which only scripts/screens sets (it then
// refreshes docs/screens from there), and to $MARLOWEN_SCREENS_CHECK, where ctest gathers them
// for the contrast check; the texts record saved beside a picture goes with it.
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace Testing {

class ScreenShots {
  public:
    const std::filesystem::path& dir() const { return dir_.path(); }
    // Where to save the picture called `name` (with its ending).
    std::filesystem::path Path(const std::string& name) const { return dir_.path() / name; }
    // Copies the saved picture `name` to $MARLOWEN_SCREENS_OUT when that is set. A name that is
    // already there fails the test: two tests would be publishing different pictures under it.
    void Publish(const std::string& name) const;

  private:
    TempDir dir_;
};

}  // namespace Testing
