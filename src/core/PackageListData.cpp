/*
 * Defines the three lists and registers the function that empties them together.
 */
#include "core/PackageListData.h"

#include "platform/StaticState.h"

namespace QuizCore {

PackageList PackageListData::allPackageList;
PackageList PackageListData::yourPackageList;
PackageList PackageListData::completePackageList;

// Must stay below the lists: statics in one file are initialised in order, and Reset needs them
// constructed.
const bool PackageListData::registered =
    (Reset(), Platform::StaticState::Register(&PackageListData::Reset));

void PackageListData::Reset() {
    allPackageList.clear();
    yourPackageList.clear();
    completePackageList.clear();
}

}  // namespace QuizCore
