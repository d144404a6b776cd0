// several_monitors.h - layouts of monitors on Xorg's dummy driver, and the check that the
// primary shows an exact frame at its place while every other monitor is black: shared by the
// Linux program's tests and the Windows build's under Wine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/x_session.h"
#include "tests/support/pixels.h"

// Pixels of the screenshot's rectangle (X's coordinates) that are not black.
inline int LitPixels(const std::vector<uint8_t>& shot, const XServer& server, int x, int y, int width, int height) {
    const size_t row = DibRowLength(server.width);
    int lit = 0;
    for (int r = y; r < y + height; ++r) {
        const uint8_t* p = shot.data() + size_t(server.height - 1 - r) * row + size_t(x) * 3;
        for (int i = 0; i < width * 3; i += 3) lit += (p[i] | p[i + 1] | p[i + 2]) != 0;
    }
    return lit;
}

struct MonitorLayout {
    const char* name;
    std::vector<MonitorPlace> monitors;
};

inline const MonitorLayout kLayouts[] = {
    {"primary right", {{0, 0, 800, 600, false}, {800, 0, 1024, 768, true}}},
    {"primary left, the other smaller", {{0, 0, 1024, 768, true}, {1024, 0, 640, 480, false}}},
    {"primary below the other", {{0, 0, 800, 600, false}, {0, 600, 800, 600, true}}},
    {"three, the primary between", {{0, 0, 640, 480, false}, {640, 0, 800, 600, true}, {1440, 0, 640, 480, false}}},
};

inline const MonitorPlace& Primary(const std::vector<MonitorPlace>& monitors) {
    return *std::find_if(monitors.begin(), monitors.end(), [](const MonitorPlace& m) { return m.primary; });
}

// The primary shows an exact frame at its place; with `othersBlack`, every other monitor is
// black. Looks again for up to `timeout`, for a picture still on its way.
inline void ExpectOnThePrimary(XServer& server, const std::vector<MonitorPlace>& monitors, bool othersBlack,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    const MonitorPlace& p = Primary(monitors);
    bool exact = false, black = !othersBlack;
    for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline && !(exact && black);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<uint8_t> shot = Screenshot(server);
        exact = FrameMatcher(p.width, p.height)
                    .FindPart(shot, server.width, server.height, p.x, p.y, p.width, p.height, 2000) != 0;
        if (!othersBlack) continue;
        black = true;
        for (const MonitorPlace& m : monitors) {
            if (!m.primary) black = black && LitPixels(shot, server, m.x, m.y, m.width, m.height) == 0;
        }
    }
    EXPECT_TRUE(exact) << "no exact frame on the primary monitor at " << p.x << "," << p.y;
    EXPECT_TRUE(black) << "a monitor other than the primary shows the desktop";
}

// Two monitors of one size, the primary right, and what becomes of them while a saver runs: a
// third added, then moved below, the primary changed to the left one, the third removed.
inline const std::vector<MonitorPlace> kBeforeChanges = {{0, 0, 800, 600, false}, {800, 0, 800, 600, true}};
inline const MonitorLayout kChanges[] = {
    {"a third monitor added", {{0, 0, 800, 600, false}, {800, 0, 800, 600, true}, {1600, 0, 640, 480, false}}},
    {"the third moved below", {{0, 0, 800, 600, false}, {800, 0, 800, 600, true}, {800, 600, 640, 480, false}}},
    {"the primary now the left one", {{0, 0, 800, 600, true}, {800, 0, 800, 600, false}, {800, 600, 640, 480, false}}},
    {"the third removed", {{0, 0, 800, 600, true}, {800, 0, 800, 600, false}}},
};
