// layout.cpp - see layout.h.
#include "winapi/display/wayland/layout.h"

#include <algorithm>
#include <cmath>

namespace {

// 1280 points on an output of 1920 pixels over 1536 points give 1600. An unknown size (from 0)
// leaves the value as it is.
int Scaled(int value, int to, int from) {
    return from > 0 ? static_cast<int>(std::lround(double(value) * to / from)) : value;
}

// A scale as the fraction `pixels` / `points`; 0 / 0 where none is known.
struct Fraction {
    int64_t pixels = 0;
    int64_t points = 0;
};

// The simplest fraction in the scales that make `pixels` into `points` as wlroots rounds them
// down, for both sides at once: above pixels / (points + 1), at most pixels / points.
Fraction OutputScale(const OutputMeasure& output) {
    const DisplaySize& px = output.pixels;
    const DisplaySize& pt = output.points;
    if (px.width <= 0 || px.height <= 0 || pt.width <= 0 || pt.height <= 0) return {};
    constexpr int kMostPoints = 120;  // scales are set in steps no finer than 1/120
    for (int64_t q = 1; q <= kMostPoints; ++q) {
        // The largest p with p / q <= px / pt on both sides, and then whether it is above both
        // lower bounds; all in integers, so that 3/2 is 3/2.
        const int64_t p = std::min(px.width * q / pt.width, px.height * q / pt.height);
        if (p > 0 && p * (pt.width + 1) > px.width * q && p * (pt.height + 1) > px.height * q) return {p, q};
    }
    return {};
}

// The pixels a compositor draws `points` over at `scale`, from the output's edge: rounded, a
// half up, as wlroots rounds its boxes.
int PixelsOver(int points, const Fraction& scale) {
    return static_cast<int>((2 * points * scale.pixels + scale.points) / (2 * scale.points));
}

// The fewest points, from `points` on, that the compositor draws over at least `pixels`.
int PointsCovering(int pixels, int points, const Fraction& scale) {
    return PixelsOver(points, scale) >= pixels ? points : points + 1;
}

}  // namespace

DisplaySize CoveringPoints(const OutputMeasure& output) {
    const Fraction scale = OutputScale(output);
    if (scale.points == 0) return output.points;
    return DisplaySize{PointsCovering(output.pixels.width, output.points.width, scale),
                       PointsCovering(output.pixels.height, output.points.height, scale)};
}

// Relayout keeps its buffers when this is true, so every field that affects them must be compared.
bool SameBufferLayout(const BufferLayout& a, const BufferLayout& b) {
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.viewWidth == b.viewWidth &&
           a.viewHeight == b.viewHeight;
}

DisplaySize LayerSizeOver(const OutputMeasure& output) {
    const DisplaySize covering = CoveringPoints(output);
    if (covering.width == output.points.width && covering.height == output.points.height) return DisplaySize{};
    return covering;
}

BufferLayout LayoutForWindow(int width, int height, bool fullscreen, const OutputMeasure& output, bool viewports) {
    BufferLayout layout;
    const DisplaySize covering = CoveringPoints(output);
    const bool coversOutput = fullscreen && (width == output.points.width || width == covering.width) &&
                              (height == output.points.height || height == covering.height);
    const Fraction scale = OutputScale(output);
    if (coversOutput && scale.points == 1) {
        // A whole scale: the surface's points at that scale, no viewport needed.
        const auto whole = static_cast<int>(scale.pixels);
        return BufferLayout{covering.width * whole, covering.height * whole, whole, 0, 0};
    }
    if (coversOutput && scale.points > 1 && viewports) {
        return BufferLayout{PixelsOver(covering.width, scale), PixelsOver(covering.height, scale), 1, covering.width,
                            covering.height};
    }
    if (fullscreen && width == output.points.width && height == output.points.height) {
        layout.width = output.pixels.width;  // the output's pixels, whatever its scale
        layout.height = output.pixels.height;
    } else {
        layout.width = Scaled(width, output.pixels.width, output.points.width);
        layout.height = Scaled(height, output.pixels.height, output.points.height);
    }
    if (width <= 0 || height <= 0 || layout.width <= 0 || layout.height <= 0)
        return BufferLayout{width, height, 1, 0, 0};
    const int whole = layout.width / width;
    if (whole >= 1 && layout.width == width * whole && layout.height == height * whole) {
        layout.scale = whole;
    } else if (viewports) {
        layout.viewWidth = width;
        layout.viewHeight = height;
    } else {
        layout = BufferLayout{width * output.scale, height * output.scale, output.scale, 0, 0};
    }
    return layout;
}
