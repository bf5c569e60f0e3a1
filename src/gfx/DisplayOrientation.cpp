/*
 * Holds the process-wide orientation code and converts degrees to codes.
 */
#include "gfx/DisplayOrientation.h"
#include <atomic>

namespace zeplo {
namespace {

// Relaxed access is enough: the value stands alone and no other data is published through it.
std::atomic<int32_t> currentOrientation{DMDO_0};

bool IsOrientationCode(int32_t code) {
    return code == DMDO_0 || code == DMDO_90 || code == DMDO_180 || code == DMDO_270;
}

} // namespace

int32_t GetDisplayOrientation() {
    return currentOrientation.load(std::memory_order_relaxed);
}

void SetDisplayOrientation(int32_t code) {
    currentOrientation.store(IsOrientationCode(code) ? code : DMDO_0, std::memory_order_relaxed);
}

int32_t OrientationFromDegrees(int32_t degrees) {
    switch (degrees) {
    case 0:
        return DMDO_0;
    case 90:
        return DMDO_90;
    case 180:
        return DMDO_180;
    case 270:
        return DMDO_270;
    // Not DMDO_0, so that callers can tell an unusable angle from a real 0.
    default:
        return -1;
    }
}

} // namespace zeplo
