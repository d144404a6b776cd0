// outputs.cpp - the Wayland back end's outputs as they come, change and go, what each measures,
// and the screen and monitors the display reports from them (wayland.h).
//
// The primary monitor is the first output the compositor lists (the first a client sees as it
// starts, which is where a compositor puts new windows by default). It stays the primary for as
// long as it is there; when it goes, the first of those left takes its place.
#include <wayland-client.h>

#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "winapi/display/events.h"
#include "winapi/display/wayland/layout.h"
#include "winapi/display/wayland/wayland.h"

namespace {

// Keeps one slot of wayland.outputs for each bound output and fills it from listener callbacks,
// which get the slot's address as their data; a slot must therefore stay where it is while its
// output is bound. Modes, scales and logical places gather in `pending` until OnDone copies them
// to `current`, reports a changed screen and has the window follow. The measures, rectangles and
// monitor list are worked out from `current`, relative to the primary that `primaryName` names.
WaylandOutput* OutputOf(void* data) { return static_cast<WaylandOutput*>(data); }

// Only the turn is noted here; OnDone swaps the sides, so it doesn't matter whether the geometry
// or the mode comes first.
void OnGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t transform) {
    // A turned output's mode is still given as it is unturned.
    OutputOf(data)->turned = transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
                             transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
                             transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    // A compositor may also list modes that are not in use; those must not replace the current
    // one.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    OutputOf(data)->pending.modeWidth = width;
    OutputOf(data)->pending.modeHeight = height;
}

void OnScale(void* data, wl_output*, int32_t factor) {
    // MeasureOutput divides by the scale, so a factor of 0 or less is dropped and the earlier one
    // stays, 1 at the start.
    if (factor > 0) OutputOf(data)->pending.scale = factor;
}

void TakeName(void* data, const char* name) {
    // A reference to the array, not a pointer, so that sizeof gives its full size; a longer name
    // is cut to fit and still ends in a null.
    char(&kept)[sizeof WaylandOutput::name] = OutputOf(data)->name;
    std::snprintf(kept, sizeof kept, "%s", name != nullptr ? name : "");
}

void OnName(void* data, wl_output*, const char* name) { TakeName(data, name); }  // version 4
void OnText(void*, wl_output*, const char*) {}                                   // its description

// The primary's size and the monitors as the surface was last told them; a change of either is
// WM_DISPLAYCHANGE.
void ReportPrimary() {
    DisplaySize pixels, points;
    if (!WaylandScreenSize(pixels, points)) return;
    DisplayMonitor now[kMaxWaylandOutputs];
    // The count returned can exceed the capacity, since outputs without a slot are counted too;
    // the clamp keeps the loops below inside both arrays.
    const int count = std::min(WaylandMonitors(now, kMaxWaylandOutputs), kMaxWaylandOutputs);
    bool same = count == wayland.reportedMonitorCount && pixels.width == wayland.reportedWidth &&
                pixels.height == wayland.reportedHeight;
    // Only rectangles are compared, so a changed name alone is not reported. Equal counts, checked
    // first, keep the index within what was last stored.
    for (int i = 0; i < count && same; ++i) {
        const DisplayRect& a = now[i].rect;
        const DisplayRect& b = wayland.reportedMonitors[i].rect;
        same = a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    if (same) return;
    // A size that gets this far is wider than 0, so a stored 0 means nothing was reported yet: the
    // first measure is recorded without an event.
    const bool first = wayland.reportedWidth == 0;
    wayland.reportedWidth = pixels.width;
    wayland.reportedHeight = pixels.height;
    for (int i = 0; i < count; ++i) wayland.reportedMonitors[i] = now[i];
    wayland.reportedMonitorCount = count;
    if (!first) PushSizeEvent(DisplayEventKind::kScreenChanged, pixels.width, pixels.height);
}

void OnDone(void* data, wl_output*) {
    WaylandOutput& output = *OutputOf(data);
    // The swap is done on a copy and `pending` stays unturned. With a 1920 x 1080 mode turned by
    // 90 degrees, `current` becomes 1080 x 1920, and a later `done` without a new mode gives the
    // same again instead of swapping back.
    WaylandOutputInfo info = output.pending;
    if (output.turned) {
        info.modeWidth = output.pending.modeHeight;
        info.modeHeight = output.pending.modeWidth;
    }
    output.current = info;
    output.described = true;
    ReportPrimary();
    OutputChanged();
}

const wl_output_listener kOutputListener = {
    .geometry = OnGeometry,
    .mode = OnMode,
    .done = OnDone,
    .scale = OnScale,
    .name = OnName,
    .description = OnText,
};

void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    OutputOf(data)->pending.x = x;
    OutputOf(data)->pending.y = y;
}

void OnLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    OutputOf(data)->pending.logicalWidth = width;
    OutputOf(data)->pending.logicalHeight = height;
}

// Before version 3 xdg-output has a `done` of its own; from 3 on wl_output's covers both.
void OnXdgDone(void* data, zxdg_output_v1* xdgOutput) {
    if (zxdg_output_v1_get_version(xdgOutput) < 3) OnDone(data, OutputOf(data)->output);
}

void OnXdgName(void* data, zxdg_output_v1*, const char* name) { TakeName(data, name); }
void OnXdgText(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {
    .logical_position = OnLogicalPosition,
    .logical_size = OnLogicalSize,
    .done = OnXdgDone,
    .name = OnXdgName,
    .description = OnXdgText,
};

}  // namespace

// Does nothing without the manager or when the slot already has its xdg-output, so it may be
// called again for the same output, whichever global came first.
void WatchLogicalPlace(WaylandOutput& output) {
    if (wayland.outputManager == nullptr || output.xdgOutput != nullptr) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(wayland.outputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void AddOutput(uint32_t name, uint32_t version) {
    for (WaylandOutput& output : wayland.outputs) {
        if (output.output != nullptr) continue;
        output = WaylandOutput{};
        output.globalName = name;
        // The listener handles events up to version 4, so a higher offer is bound as 4, while an
        // offer of 2 stays 2. ForgetOutput later reads this bound version.
        output.version = version < 4 ? version : 4;  // 4 brings its name
        output.output =
            static_cast<wl_output*>(wl_registry_bind(wayland.registry, name, &wl_output_interface, output.version));
        wl_output_add_listener(output.output, &kOutputListener, &output);
        WatchLogicalPlace(output);
        if (wayland.primaryName == 0) wayland.primaryName = name;
        return;
    }
    // More outputs than a desktop has: the rest are only counted.
    wayland.outputsLeftOut.push_back(name);
}

// The xdg-output goes before the wl_output it was made from. Release is a request that older
// versions lack, so for those only the client's proxy is destroyed. Resetting the slot nulls
// `output`, which marks it free for AddOutput.
void ForgetOutput(WaylandOutput& output) {
    if (output.xdgOutput != nullptr) zxdg_output_v1_destroy(output.xdgOutput);
    if (output.version >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output.output);
    } else {
        wl_output_destroy(output.output);
    }
    output = WaylandOutput{};
}

void RemoveOutput(uint32_t name) {
    std::vector<uint32_t>& leftOut = wayland.outputsLeftOut;
    leftOut.erase(std::remove(leftOut.begin(), leftOut.end(), name), leftOut.end());
    for (WaylandOutput& output : wayland.outputs) {
        if (output.output == nullptr || output.globalName != name) continue;
        ForgetOutput(output);
        // The successor is the first slot in use, even one not yet described; ReportPrimary then
        // returns early until that output's `done`. With no output left the name stays 0, and the
        // next AddOutput sets it.
        if (wayland.primaryName == name) {
            wayland.primaryName = 0;
            for (const WaylandOutput& next : wayland.outputs) {
                if (next.output != nullptr) {
                    wayland.primaryName = next.globalName;
                    break;
                }
            }
        }
        // Both calls come after the primary has moved on, since sizes and positions are taken from
        // it.
        ReportPrimary();
        OutputChanged();
        return;
    }
}

const WaylandOutput* FindOutput(uint32_t globalName) {
    const uint32_t wanted = globalName != 0 ? globalName : wayland.primaryName;
    for (const WaylandOutput& output : wayland.outputs) {
        if (output.output != nullptr && output.globalName == wanted) return &output;
    }
    return nullptr;
}

// Without a logical size the points come from the whole scale: a 3840 x 2160 mode at scale 2
// measures 1920 x 1080 points. A width of 0 in the result tells callers that nothing is known.
OutputMeasure MeasureOutput(const WaylandOutput* output) {
    OutputMeasure measure;
    if (output == nullptr || !output->described || output->current.modeWidth <= 0) return measure;
    const WaylandOutputInfo& info = output->current;
    measure.scale = info.scale;
    measure.pixels = DisplaySize{info.modeWidth, info.modeHeight};
    measure.points = info.logicalWidth > 0 ? DisplaySize{info.logicalWidth, info.logicalHeight}
                                           : DisplaySize{info.modeWidth / info.scale, info.modeHeight / info.scale};
    return measure;
}

// The primary itself lands at (0, 0), and outputs left of it or above it get negative edges. With
// a primary 3840 pixels wide over 2560 points the ratio is 1.5, so an output at x = 2560 starts at
// pixel 3840, just where the primary ends.
DisplayRect OutputRect(const WaylandOutput& output) {
    const WaylandOutput* primary = FindOutput(0);
    if (primary == nullptr) return DisplayRect{};
    const WaylandOutputInfo& p = primary->current;
    const WaylandOutputInfo& info = output.current;
    const double ratio = p.logicalWidth > 0 ? double(p.modeWidth) / p.logicalWidth : p.scale;
    const int left = static_cast<int>(std::lround((info.x - p.x) * ratio));
    const int top = static_cast<int>(std::lround((info.y - p.y) * ratio));
    return DisplayRect{left, top, left + info.modeWidth, top + info.modeHeight};
}

// On false neither reference has been written.
bool WaylandScreenSize(DisplaySize& pixels, DisplaySize& points) {
    const OutputMeasure primary = MeasureOutput(FindOutput(0));
    if (primary.pixels.width <= 0) return false;
    pixels = primary.pixels;
    points = primary.points;
    return true;
}

// The match is exact, which works for corners taken from WaylandMonitors because both go through
// OutputRect. A caller must check for 0, which FindOutput would take as the primary.
uint32_t OutputAt(int x, int y) {
    for (const WaylandOutput& output : wayland.outputs) {
        if (output.output == nullptr || !output.described) continue;
        const DisplayRect r = OutputRect(output);
        if (r.left == x && r.top == y) return output.globalName;
    }
    return 0;
}

// In device pixels from the primary's top-left: each output's place in points from the
// primary's, at the primary's pixels a point, and its own mode.
int WaylandMonitors(DisplayMonitor* monitors, int capacity) {
    const WaylandOutput* primary = FindOutput(0);
    if (primary == nullptr || !primary->described) return 0;
    int count = 0;
    const auto add = [&](const WaylandOutput& output) {
        if (!output.described || output.current.modeWidth <= 0) return;
        // Past the capacity nothing is written but counting goes on, so the result can be larger
        // than the number of entries filled.
        if (count < capacity) {
            monitors[count].rect = OutputRect(output);
            monitors[count].primary = &output == primary;
            std::snprintf(monitors[count].name, sizeof monitors[count].name, "%s", output.name);
        }
        ++count;
    };
    // Added first, so the primary is entry 0 once it has a mode, whatever its slot; the loop skips
    // it to avoid listing it twice.
    add(*primary);
    for (const WaylandOutput& output : wayland.outputs) {
        if (output.output != nullptr && &output != primary) add(output);
    }
    return count + static_cast<int>(wayland.outputsLeftOut.size());
}
