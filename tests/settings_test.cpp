// The stored time between frames: only a DWORD in range counts; anything else is the default.
#include <gtest/gtest.h>

#include "host/settings.h"

namespace {

// Runs a table of stored values through StoredFrameInterval, which must give back 0, 40 and 1000
// unchanged and 20 for the rest. The binary and short rows each get just one thing wrong, type or
// size.
TEST(FrameIntervalSetting, OnlyADwordInRangeCounts) {
    constexpr uint32_t kDword = 4, kString = 1, kQword = 11, kBinary = 3;
    const struct {
        const char* name;
        bool present;
        uint32_t type;
        uint32_t size;
        // Unsigned, so a stored -1 arrives as 4294967295 and must give 20.
        uint32_t value;
        int32_t interval;
    } cases[] = {
        {"missing", false, 0, 0, 0, 20},
        {"40 ms", true, kDword, 4, 40, 40},
        {"0 ms", true, kDword, 4, 0, 0},
        {"the most, a second", true, kDword, 4, 1000, 1000},
        {"over a second", true, kDword, 4, 1001, 20},
        {"a negative number stored", true, kDword, 4, 0xFFFFFFFFu, 20},
        {"a string", true, kString, 4, 0x3034, 20},
        {"a QWORD", true, kQword, 8, 40, 20},
        {"binary of a DWORD's size", true, kBinary, 4, 40, 20},
        {"a short DWORD", true, kDword, 2, 40, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoredFrameInterval(c.present, c.type, c.size, c.value), c.interval) << c.name;
    }
}

}  // namespace
