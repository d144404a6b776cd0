// layout.h - the Wayland back end's arithmetic, kept apart so that its cases are tested without
// a compositor: how a window's image is laid out over its points.
#pragma once

#include <cstdint>

#include "winapi/display/display.h"

// What the buffers are for the window as it is now: their size in device pixels, the scale
// they are declared at (one buffer pixel to one device pixel: the window's pixels over its
// points), and the points a viewport shows them over (0: none).
struct BufferLayout {
    int width = 0;
    int height = 0;
    int scale = 1;
    int viewWidth = 0;
    int viewHeight = 0;
};

bool SameBufferLayout(const BufferLayout& a, const BufferLayout& b);

// An output as the window sees it: its device pixels, its size in points, its whole scale.
// All 0 (and 1) for an output that has not described itself.
struct OutputMeasure {
    DisplaySize pixels;
    DisplaySize points;
    int scale = 1;
};

// The layout for a window of `width` x `height` points: the output's pixels where it is full
// screen on it; otherwise its points at the output's pixels a point. Declared at a whole scale
// where that is what it comes to, shown through a viewport where not (`viewports`: the
// compositor offers them), and at the output's whole scale, for the compositor to shrink, where
// neither can be.
//
// An output of a fractional scale may be a fraction of a point wider than the points the
// compositor gives it (wlroots rounds them down: 1024 pixels at 1.5 are 682 points, which it
// draws over 1023 pixels, resampled, the last column left out). A full-screen window is then
// one point larger, past the output's edge, and its buffer as many pixels as the compositor
// draws that surface over (683 points at 1.5: 1025), so that every device pixel is covered,
// one buffer pixel to one. The scale is not told; it is taken to be the simplest fraction the
// output's sizes allow, as the scales people set are (3/2, not 1.5015).
BufferLayout LayoutForWindow(int width, int height, bool fullscreen, const OutputMeasure& output, bool viewports);

// The points a full-screen window on `output` asks for, as above: its points, or one more where
// they fall short of its pixels.
DisplaySize CoveringPoints(const OutputMeasure& output);
// The size a layer surface over all of `output` asks for: 0 x 0 (the output's own, from the
// compositor) unless it must be the covering points.
DisplaySize LayerSizeOver(const OutputMeasure& output);
