// window.cpp - the web back end's table of operations (driver.h): the browser's viewport is the
// screen, one monitor; the page's canvas is the window, at the viewport's device pixels, and
// takes a paint's drawing as it is made, with no window image (a canvas keeps its own pixels);
// the loop's sleep hands the browser its turn, and what the page says while it has it wakes the
// loop.
#include "winapi/display/web/state.h"

#include <cmath>
#include <cstdint>

#include "winapi/display/display_errors.h"
#include "winapi/display/driver.h"
#include "winapi/display/events.h"
#include "winapi/display/web/input.h"
#include "winapi/display/web/page.h"

WebState web;

namespace {

// How long the start waits for the browser's first measure of the canvas, which comes with the
// page's next layout; past it the CSS size at the device pixel ratio stands in.
constexpr int kFirstMeasureMs = 500;

bool Reachable() { return true; }

bool Start() {
    if (web.started) return true;
    PageStart();
    ListenToThePage();
    int width = 0, height = 0;
    for (int waited = 0; !PageCanvasPixels(width, height) && waited < kFirstMeasureMs; waited += 50) PageSleep(50);
    web.started = true;
    return true;
}

void Shutdown() {
    if (!web.started) return;
    StopListening();
    PageHidePointer(false);
    PageLeaveFullscreen();
    web = WebState{};
}

bool ScreenSize(DisplaySize& pixels, DisplaySize& points) {
    int width = 0, height = 0;
    if (!PageCanvasPixels(width, height)) PageEstimatePixels(width, height);
    if (width <= 0 || height <= 0) return false;
    pixels = DisplaySize{width, height};
    // The page's points are its CSS pixels.
    double cssWidth = 0, cssHeight = 0;
    PageCanvasCss(cssWidth, cssHeight);
    points = cssWidth >= 1 && cssHeight >= 1
                 ? DisplaySize{static_cast<int>(std::lround(cssWidth)), static_cast<int>(std::lround(cssHeight))}
                 : pixels;
    web.reported = pixels;
    return true;
}

int Monitors(DisplayMonitor* monitors, int capacity) {
    DisplaySize pixels, points;
    if (capacity < 1 || !ScreenSize(pixels, points)) return 0;
    monitors[0].rect = DisplayRect{0, 0, pixels.width, pixels.height};
    monitors[0].primary = true;
    return 1;
}

bool OpenWindow(const DisplayWindowRequest& request) {
    WebWindow& window = web.window;
    if (window.open) return DisplayFail(DisplayErrorKind::kNotSupported, "the display has a window already");
    if (request.width <= 0 || request.height <= 0) {
        return DisplayFail(DisplayErrorKind::kNotSupported, "the window has no pixels");
    }
    if (request.wallpaper) return DisplayFail(DisplayErrorKind::kNotSupported, "a page has no desktop to lie under");
    window = WebWindow{};
    if (!PrepareCanvasCopy(window.copy, request.width, request.height)) return false;
    window.width = request.width;
    window.height = request.height;
    window.saver = request.topmost;
    PageSetCanvasSize(request.width, request.height);
    window.open = true;
    return true;
}

void CloseWindow() {
    PageHidePointer(false);
    web.window = WebWindow{};
}

// Shown with the keyboard: the window is told it has it, as a desktop tells a window shown in
// front, so that the first loss of it is told too.
void ShowWindow() {
    if (web.window.shown || !web.window.open) return;
    web.window.shown = true;
    if (!PageHasFocus()) return;
    DisplayEvent focused;
    focused.kind = DisplayEventKind::kFocus;
    focused.focused = true;
    PushDisplayEvent(focused);
}

bool WindowShown() { return web.window.shown; }

bool WindowSeen() { return !web.input.hidden; }

bool Pointer(int& x, int& y) {
    if (!web.input.pointerKnown) return false;
    x = web.input.pointerX;
    y = web.input.pointerY;
    return true;
}

int OpenCover(const DisplayRect&, uint8_t, uint8_t, uint8_t) {
    DisplayFail(DisplayErrorKind::kNotSupported, "a page has one monitor: there is nothing to cover");
    return 0;
}

void Nothing(int) {}

const DisplayImage* Image() { return nullptr; }

bool TakesDrawing() { return web.window.open; }

void CopyRows(const DisplayBitmapRows& rows, const DisplayRect& area) { CopyRowsToCanvas(web.window.copy, rows, area); }

void FillArea(const DisplayRect& area, uint8_t red, uint8_t green, uint8_t blue) {
    FillCanvasArea(web.window.copy, area, red, green, blue);
}

// The paint's drawing is on the canvas already.
void Present(const DisplayRect*, int) {
    if (!web.window.open) return;
    PagePresented();
    web.window.presentedSinceTurn = true;
}

// A canvas measured at a new size is a new screen, as a new resolution is on the desktop. (What
// the page's callbacks recorded is in the display's queue already.)
void Pump() {
    // The browser shows what was put, runs the page's callbacks and delivers keys only in its own
    // turn: after every present it has one, however long the frames take, or a device too slow
    // for the interval would never get it (the loop finds a tick due each time it looks).
    if (web.window.presentedSinceTurn) {
        web.window.presentedSinceTurn = false;
        PageSleep(0);
    }
    int width = 0, height = 0;
    if (web.reported.width > 0 && PageCanvasPixels(width, height) && width > 0 && height > 0 &&
        (width != web.reported.width || height != web.reported.height)) {
        web.reported = DisplaySize{width, height};
        PushSizeEvent(DisplayEventKind::kScreenChanged, width, height);
    }
}

// The browser draws what was put, and runs the page's callbacks, only while it has its turn.
void Wait(int timeoutMs, int) {
    if (DisplayEventsQueued() || timeoutMs == 0) return;
    PageSleep(timeoutMs);
}

// Only whether a cursor shows anything matters: the page shows the browser's own pointer, or
// none. The two cursors there are.
int visibleCursor, transparentCursor;

void* CreateCursor(const uint8_t*, const uint8_t* mask, int width, int height, int, int) {
    return CursorShowsNothing(mask, width, height) ? &transparentCursor : &visibleCursor;
}

void DestroyCursor(void*) {}

void SetCursor(void* cursor) {
    web.window.pointerHidden = cursor == &transparentCursor;
    PageHidePointer(web.window.pointerHidden);
}

void Reset() { CloseWindow(); }

}  // namespace

const DisplayDriver kWebDriver = {
    .name = "web",
    .namedBy = nullptr,
    .reachable = Reachable,
    .start = Start,
    .shutdown = Shutdown,
    .screenSize = ScreenSize,
    .monitors = Monitors,
    .openWindow = OpenWindow,
    .closeWindow = CloseWindow,
    .showWindow = ShowWindow,
    .windowShown = WindowShown,
    .windowSeen = WindowSeen,
    .pointer = Pointer,
    .rootWindow = nullptr,
    .foreignWindowSize = nullptr,
    .openCover = OpenCover,
    .showCover = Nothing,
    .closeCover = Nothing,
    .image = Image,
    .present = Present,
    .takesDrawing = TakesDrawing,
    .copyRows = CopyRows,
    .fillArea = FillArea,
    .pump = Pump,
    .wait = Wait,
    .createCursor = CreateCursor,
    .destroyCursor = DestroyCursor,
    .setCursor = SetCursor,
    .reset = Reset,
};
