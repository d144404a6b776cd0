// page.cpp - see page.h. The page's side lives on `Module.pavo`, made by PageStart.
#include "winapi/display/web/page.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, pavo_page_start, (), {
    let canvas = document.getElementById("pavo");
    if (!canvas) {
        canvas = document.createElement("canvas");
        canvas.id = "pavo";
        document.body.appendChild(canvas);
    }
    const page = {canvas, context: canvas.getContext("2d", {alpha: false}), band: null, bandAt: 0,
                  pixels: [0, 0], measured: false, hidePointer: false, wake: null, presents: 0};
    Module.pavo = page;
    // The canvas's device pixels as the browser lays them out: exact where it says
    // (device-pixel-content-box), else its CSS size at the device pixel ratio. A change of
    // either, the ratio's too (zoom), measures again.
    const observer = new ResizeObserver((entries) => {
        const entry = entries[entries.length - 1];
        const exact = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
        const scaled = [Math.round(entry.contentRect.width * devicePixelRatio),
                        Math.round(entry.contentRect.height * devicePixelRatio)];
        /* A browser emulating another ratio (a test's, or its developer tools' device mode)
           reports the device pixels of the real one: the exact box counts only where it is
           the ratio's, to the pixel the layout rounds. */
        const agrees = exact && Math.abs(exact.inlineSize - scaled[0]) <= 1 &&
                       Math.abs(exact.blockSize - scaled[1]) <= 1;
        page.pixels = agrees ? [exact.inlineSize, exact.blockSize] : scaled;
        /* A canvas of exactly its device pixels is not scaled; one measured less surely may be,
           and is then scaled sharp. Only then: Firefox draws a pixelated canvas anew, whole, for
           every change, which was a third of what the page cost it. */
        canvas.style.imageRendering = agrees ? "" : "pixelated";
        page.measured = true;
        if (page.wake) queueMicrotask(page.wake);
    });
    try {
        observer.observe(canvas, {box: "device-pixel-content-box"});
    } catch (e) {
        observer.observe(canvas);
    }
    document.addEventListener("fullscreenchange", () => {
        canvas.style.cursor = page.hidePointer && document.fullscreenElement ? "none" : "";
    });
});

EM_JS(int, pavo_page_canvas_pixels, (int* width, int* height), {
    const page = Module.pavo;
    HEAP32[width >> 2] = page.pixels[0];
    HEAP32[height >> 2] = page.pixels[1];
    return page.measured ? 1 : 0;
});

EM_JS(void, pavo_page_canvas_css, (double* width, double* height), {
    const box = Module.pavo.canvas.getBoundingClientRect();
    HEAPF64[width >> 3] = box.width;
    HEAPF64[height >> 3] = box.height;
});

EM_JS(void, pavo_page_estimate_pixels, (int* width, int* height), {
    const box = Module.pavo.canvas.getBoundingClientRect();
    HEAP32[width >> 2] = Math.round(box.width * devicePixelRatio);
    HEAP32[height >> 2] = Math.round(box.height * devicePixelRatio);
});

EM_JS(void, pavo_page_set_canvas_size, (int width, int height), {
    const page = Module.pavo;
    page.canvas.width = width;
    page.canvas.height = height;
});

// The ImageData is a view of the band in the module's memory, made again only when the band or
// the memory moved: putting an area copies that area alone.
EM_JS(void, pavo_page_put_band, (const void* band, int width, int rows, int left, int top, int right, int bottom), {
    const page = Module.pavo;
    if (!page.band || page.band.data.buffer !== HEAPU8.buffer || page.bandAt !== band || page.band.width !== width ||
        page.band.height !== rows) {
        page.band = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, band, width * rows * 4), width, rows);
        page.bandAt = band;
    }
    page.context.putImageData(page.band, 0, top, left, 0, right - left, bottom - top);
});

EM_JS(void, pavo_page_presented, (), {
    ++Module.pavo.presents;  // what the page has shown: read by its tests
});

EM_JS(int, pavo_page_has_focus, (), { return document.hasFocus() ? 1 : 0; });

EM_JS(void, pavo_page_request_fullscreen, (), {
    const root = document.documentElement;
    if (!document.fullscreenElement && root.requestFullscreen) root.requestFullscreen().catch(() => {});
});

EM_JS(void, pavo_page_leave_fullscreen, (), {
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
});

EM_JS(void, pavo_page_hide_pointer, (int hidden), {
    const page = Module.pavo;
    page.hidePointer = hidden !== 0;
    page.canvas.style.cursor = page.hidePointer && document.fullscreenElement ? "none" : "";
});

// The program goes on from the sleep in the browser's timer or wake, not in a promise: its end
// (Emscripten's ExitStatus, thrown up through whatever resumed it) is caught there as the end it
// is, where in a promise it would be an unhandled rejection the browser reports.
EM_JS(void, pavo_page_sleep, (int ms), {
    const page = Module.pavo;
    return Asyncify.handleSleep((wakeUp) => {
        let timer = 0;
        const done = () => {
            clearTimeout(timer);
            page.wake = null;
            try {
                wakeUp();
            } catch (e) {
                if (!(e && e.name === "ExitStatus")) throw e;
            }
        };
        if (ms >= 0) timer = setTimeout(done, ms);
        page.wake = done;
    });
});

// A callback may not resume the sleeping program from inside itself: the wake waits for the
// browser to have left it.
EM_JS(void, pavo_page_wake, (), {
    const page = Module.pavo;
    if (page && page.wake) {
        const wake = page.wake;
        page.wake = null;
        queueMicrotask(wake);
    }
});
// clang-format on

void PageStart() { pavo_page_start(); }

bool PageCanvasPixels(int& width, int& height) { return pavo_page_canvas_pixels(&width, &height) != 0; }

void PageCanvasCss(double& width, double& height) { pavo_page_canvas_css(&width, &height); }

void PageEstimatePixels(int& width, int& height) { pavo_page_estimate_pixels(&width, &height); }

void PageSetCanvasSize(int width, int height) { pavo_page_set_canvas_size(width, height); }

void PagePutBand(const void* band, int width, int rows, const DisplayRect& area) {
    pavo_page_put_band(band, width, rows, area.left, area.top, area.right, area.bottom);
}

void PagePresented() { pavo_page_presented(); }

void PageRequestFullscreen() { pavo_page_request_fullscreen(); }

void PageLeaveFullscreen() { pavo_page_leave_fullscreen(); }

void PageHidePointer(bool hidden) { pavo_page_hide_pointer(hidden ? 1 : 0); }

void PageSleep(int ms) { pavo_page_sleep(ms); }

void PageWake() { pavo_page_wake(); }

bool PageHasFocus() { return pavo_page_has_focus() != 0; }
