// settings.cpp - see settings.h.
#include "host/settings.h"

namespace {
constexpr uint32_t kRegistryDword = 4;  // REG_DWORD
}

int32_t StoredFrameInterval(bool present, uint32_t type, uint32_t size, uint32_t value) {
    if (!present || type != kRegistryDword || size != sizeof(uint32_t)) return kDefaultFrameIntervalMs;
    // Compared unsigned, so 0xFFFFFFFF gives the default instead of becoming -1 in the cast below;
    // 0 and 1000 pass, 1001 does not.
    if (value > static_cast<uint32_t>(kMaxFrameIntervalMs)) return kDefaultFrameIntervalMs;
    return static_cast<int32_t>(value);
}
