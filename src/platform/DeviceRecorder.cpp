/*
 * Recorders nest: a new one becomes active, and destroying the active one brings back its
 * predecessor.
 */
#include "platform/DeviceRecorder.h"

namespace Platform {

namespace {
DeviceRecorder* active = nullptr;
}

DeviceRecorder::DeviceRecorder() : previous_(active) {
    active = this;
}

DeviceRecorder::~DeviceRecorder() {
    if (active == this) active = previous_;
}

DeviceRecorder* DeviceRecorder::Active() {
    return active;
}

}  // namespace Platform
