// display.cpp - the display's calls, handed to the back end chosen as it starts (driver.h).
//
// The back ends are tried in order (driver_list.cpp), each only where the environment names its
// display; SDL_VIDEODRIVER names one to take instead. Another program's window is an X window:
// only a back end that draws in other programs' windows (X11's) can. Trying a display that is
// not named would only let its library complain on stderr before pavo says the one line it
// should. The off-screen display is never tried: only the layer's tests take it (test_hooks.h).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "winapi/display/descriptor_wait.h"
#include "winapi/display/display_errors.h"
#include "winapi/display/display_state.h"
#include "winapi/display/driver.h"
#include "winapi/display/events.h"

DisplayState display;

namespace {

// Whether a back end can draw in another program's window: what --root and --window-id need.
bool DrawsInForeignWindows(const DisplayDriver* driver) { return driver->foreignWindowSize != nullptr; }

struct Choice {
    const DisplayDriver* driver = nullptr;  // null: none started
    bool failed = false;
    bool needX11 = false;  // another program's X window was named
};

// What outlives a shutdown: the tests' choice, and their count.
struct TestChoice {
    bool offscreen = false;
    int imageLookups = 0;
};

TestChoice testChoice;

Choice choice;

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The line for an environment that names no display: what each back end needs named.
std::string NoneNamed() {
    std::vector<std::string> names;
    for (const DisplayDriver* driver : DisplayDrivers()) {
        if (driver->namedBy != nullptr) names.emplace_back(driver->namedBy);
    }
    if (names.empty()) return "there is no display here";
    if (names.size() == 1) return names[0] + " names no display";
    std::string line = "neither " + names[0];
    for (size_t i = 1; i < names.size(); ++i) line += " nor " + names[i];
    return line + " names a display";
}

bool StartFirstReachable() {
    std::string failures;
    bool tried = false;
    bool onlyOthersReachable = false;  // reachable back ends that cannot do what was asked
    for (const DisplayDriver* driver : DisplayDrivers()) {
        if (!driver->reachable()) continue;
        if (choice.needX11 && !DrawsInForeignWindows(driver)) {
            onlyOthersReachable = true;
            continue;
        }
        tried = true;
        if (driver->start()) {
            choice.driver = driver;
            return true;
        }
        if (!failures.empty()) failures.append("; ");
        failures.append(DisplayError());
    }
    if (tried) return DisplayFail(DisplayErrorKindOf(), failures.c_str());
    if (onlyOthersReachable) {
        return DisplayFail(DisplayErrorKind::kNotSupported,
                           "DISPLAY is not set, and only an X display can show another program's window");
    }
    return DisplayFail(DisplayErrorKind::kNotSupported, NoneNamed().c_str());
}

// The back end SDL_VIDEODRIVER names (only X11 where another program's window was named).
bool StartNamed(const char* name) {
    const DisplayDriver* named = nullptr;
    const DisplayDriver* foreign = nullptr;  // the first that draws in other programs' windows
    std::string names;
    for (const DisplayDriver* driver : DisplayDrivers()) {
        if (std::strcmp(name, driver->name) == 0) named = driver;
        if (foreign == nullptr && DrawsInForeignWindows(driver)) foreign = driver;
        names += std::string(names.empty() ? "'" : "' or '") + driver->name;
    }
    if (named == nullptr) {
        const std::string why =
            std::string("SDL_VIDEODRIVER names '") + name + "', and pavo shows only on " + names + "'";
        return DisplayFail(DisplayErrorKind::kNotSupported, why.c_str());
    }
    if (choice.needX11 && foreign != nullptr) named = foreign;
    if (!named->start()) return false;
    choice.driver = named;
    return true;
}

bool StartOffscreen() {
    if (!kOffscreenDriver.start()) return false;
    choice.driver = &kOffscreenDriver;
    return true;
}

}  // namespace

bool DisplayStart() {
    if (choice.driver != nullptr) return true;
    if (choice.failed) return false;
    bool started = false;
    if (testChoice.offscreen) {
        started = StartOffscreen();
    } else if (Named("SDL_VIDEODRIVER")) {
        started = StartNamed(std::getenv("SDL_VIDEODRIVER"));
    } else {
        started = StartFirstReachable();
    }
    choice.failed = !started;
    return started;
}

void DisplayUseOffscreen() {
    DisplayShutdown();
    testChoice.offscreen = true;
}

void DisplayNeedX11() { choice.needX11 = true; }

namespace {

// The back end that draws in other programs' windows: the first in order that can, started or
// not (its calls connect as they need).
const DisplayDriver* ForeignWindowDriver() {
    if (testChoice.offscreen) return nullptr;  // it draws in no other program's window
    for (const DisplayDriver* driver : DisplayDrivers()) {
        if (DrawsInForeignWindows(driver)) return driver;
    }
    return nullptr;
}

}  // namespace

unsigned long DisplayRootWindow() {
    DisplayNeedX11();  // only X11 has a root window to draw in
    const DisplayDriver* driver = ForeignWindowDriver();
    if (driver == nullptr || driver->rootWindow == nullptr) {
        DisplayFail(DisplayErrorKind::kNotSupported, "this display has no window of the desktop's to draw in");
        return 0;
    }
    return driver->rootWindow();
}

bool DisplayForeignWindowSize(unsigned long window, int& width, int& height, bool* inputOnly) {
    DisplayNeedX11();  // only X11 can say
    const DisplayDriver* driver = ForeignWindowDriver();
    if (driver == nullptr) {
        return DisplayFail(DisplayErrorKind::kNotSupported, "this display draws in no other program's window");
    }
    return driver->foreignWindowSize(window, width, height, inputOnly);
}

CloseSignalEnd DisplayCloseSignalEnd() {
    return choice.needX11 ? CloseSignalEnd::kDieOfSignal : CloseSignalEnd::kStatusZero;
}

bool DisplayScreenSize(DisplaySize& pixels, DisplaySize& points) {
    return choice.driver != nullptr && choice.driver->screenSize(pixels, points);
}

int DisplayMonitors(DisplayMonitor* monitors, int capacity) {
    return choice.driver != nullptr && capacity > 0 ? choice.driver->monitors(monitors, capacity) : 0;
}

void DisplayShutdown() {
    if (choice.driver != nullptr) choice.driver->shutdown();
    choice = Choice{};
}

bool DisplayOpenWindow(const DisplayWindowRequest& request) {
    if (request.foreignWindow != 0) DisplayNeedX11();
    if (!DisplayStart()) return false;
    if (request.foreignWindow != 0 && !DrawsInForeignWindows(choice.driver)) {
        return DisplayFail(DisplayErrorKind::kNotSupported, "only an X display can show another program's window");
    }
    return choice.driver->openWindow(request);
}

void DisplayCloseWindow() {
    if (choice.driver != nullptr) choice.driver->closeWindow();
}

void DisplayShowWindow() {
    if (choice.driver != nullptr) choice.driver->showWindow();
}

bool DisplayWindowShown() { return choice.driver != nullptr && choice.driver->windowShown(); }

bool DisplayWindowSeen() {
    return choice.driver == nullptr || choice.driver->windowSeen == nullptr || choice.driver->windowSeen();
}

int DisplayOpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
    return DisplayStart() ? choice.driver->openCover(rect, red, green, blue) : 0;
}

void DisplayShowCover(int cover) {
    if (choice.driver != nullptr && cover != 0) choice.driver->showCover(cover);
}

void DisplayCloseCover(int cover) {
    if (choice.driver != nullptr && cover != 0) choice.driver->closeCover(cover);
}

bool DisplayPointer(int& x, int& y) { return DisplayStart() && choice.driver->pointer(x, y); }

const DisplayImage& DisplayWindowImage() {
    ++testChoice.imageLookups;
    // Opening the window made sure there is one; one that cannot be had again (after the display
    // resized the window) leaves nothing to show on.
    const DisplayImage* image = choice.driver != nullptr ? choice.driver->image() : nullptr;
    if (image == nullptr) DisplayLost("the window image");
    return *image;
}

void DisplayPresent(const DisplayRect* areas, int count) {
    if (choice.driver == nullptr || count <= 0) return;
    choice.driver->present(areas, count < kMaxPresentAreas ? count : kMaxPresentAreas);
}

bool DisplayTakesDrawing() {
    return choice.driver != nullptr && choice.driver->takesDrawing != nullptr && choice.driver->takesDrawing();
}

void DisplayCopyRows(const DisplayBitmapRows& rows, const DisplayRect& area) {
    if (choice.driver != nullptr && choice.driver->copyRows != nullptr && !RectIsEmpty(area)) {
        choice.driver->copyRows(rows, area);
    }
}

void DisplayFillArea(const DisplayRect& area, uint8_t red, uint8_t green, uint8_t blue) {
    if (choice.driver != nullptr && choice.driver->fillArea != nullptr && !RectIsEmpty(area)) {
        choice.driver->fillArea(area, red, green, blue);
    }
}

void DisplayPump() {
    if (choice.driver != nullptr) choice.driver->pump();
}

void DisplayWait(int timeoutMs, int wakeFd) {
    if (choice.driver != nullptr) {
        choice.driver->wait(timeoutMs, wakeFd);
        return;
    }
    WaitOnDescriptors(DescriptorWait{nullptr, nullptr}, timeoutMs, wakeFd);  // no display yet
}

DisplayCursor* DisplayCreateCursor(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX,
                                   int hotY) {
    DisplayCursor* cursor = new (std::nothrow) DisplayCursor;
    if (cursor == nullptr) return nullptr;
    // Where the display has no cursors there is nothing to show, and no error.
    if (DisplayStart() && choice.driver->createCursor != nullptr) {
        cursor->own = choice.driver->createCursor(data, mask, width, height, hotX, hotY);
    }
    return cursor;
}

void DisplayDestroyCursor(DisplayCursor* cursor) {
    if (cursor == nullptr) return;
    if (cursor->own != nullptr && choice.driver != nullptr) choice.driver->destroyCursor(cursor->own);
    delete cursor;
}

void DisplaySetCursor(DisplayCursor* cursor) {
    if (cursor != nullptr && choice.driver != nullptr && choice.driver->setCursor != nullptr) {
        choice.driver->setCursor(cursor->own);
    }
}

uint64_t NextImageSerial() { return ++display.imageSerials; }

int DisplayImageLookups() { return testChoice.imageLookups; }

void DisplayReset() {
    if (choice.driver != nullptr) choice.driver->reset();
    ClearDisplayEvents();
    display.error = ErrorState{};
}
