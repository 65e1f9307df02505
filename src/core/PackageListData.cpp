#include "core/PackageListData.h"

#include "platform/loop/StaticState.h"

namespace QuizCore {

PackageList PackageListData::allPackageList;
PackageList PackageListData::yourPackageList;
PackageList PackageListData::completePackageList;

const Platform::StaticState::Reset PackageListData::registered{
    &PackageListData::Reset, Platform::StaticState::Start::ByReset};

void PackageListData::Reset() {
    allPackageList.clear();
    yourPackageList.clear();
    completePackageList.clear();
}

}  // namespace QuizCore
