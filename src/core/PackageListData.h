#pragma once
// The catalogue, process-wide: three lists of packs shared by reference with the pack tiles and
// UserGameData::currentPackage. A pack sits in at most one of them. All three start empty.
#include "core/PackageData.h"
#include "platform/loop/StaticState.h"

namespace QuizCore {

class PackageListData {
  public:
    PackageListData() = delete;

    static PackageList allPackageList;       // not yet unlocked ("packages")
    static PackageList yourPackageList;      // started, not finished ("your_packages")
    static PackageList completePackageList;  // finished ("completed_packages")

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizCore
