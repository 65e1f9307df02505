#include "platform/testing/DeviceRecorder.h"

namespace Platform {

DeviceRecorder::DeviceRecorder() : previous_(Device::SetOutlet(this)) {}

DeviceRecorder::~DeviceRecorder() {
    // Only the most recent recorder gives the outlet back; an older one ending first leaves it.
    if (Device::ActiveOutlet() == this) Device::SetOutlet(previous_);
}

DeviceRecorder* DeviceRecorder::Active() {
    return dynamic_cast<DeviceRecorder*>(Device::ActiveOutlet());
}

}  // namespace Platform
