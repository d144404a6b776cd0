// covers.cpp - the X11 back end's covers: override-redirect windows of one colour over a
// monitor, made on the layer's own connection, which the X server fills itself. Their pointer
// moves and buttons become the display's events, in monitors' coordinates, and their cursor is
// an empty one.
//
// Error convention as display.h: X11OpenCover returns 0 with the display's error set.
#include <X11/Xlib.h>

#include "winapi/display/display_errors.h"
#include "winapi/display/events.h"
#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"

namespace {

CoverWindows& Covers() { return x11.covers; }

// Made on first use and kept in the covers' record for the later ones. One zero bit serves as both
// shape and mask, and a mask bit of 0 leaves its pixel undrawn, so the colour given never shows.
Cursor EmptyCursor(Display* connection) {
    if (Covers().emptyCursor != 0) return Covers().emptyCursor;
    const char nothing[1] = {0};
    const Pixmap pixmap = XCreateBitmapFromData(connection, DefaultRootWindow(connection), nothing, 1, 1);
    XColor black = {};
    Covers().emptyCursor = XCreatePixmapCursor(connection, pixmap, pixmap, &black, &black, 0, 0);
    // The server lets a pixmap go once the cursor is made from it; only the cursor has to be kept.
    XFreePixmap(connection, pixmap);
    return Covers().emptyCursor;
}

// Takes X's root coordinates and subtracts the origin that X11OpenCover stored: with originX 1920,
// a rootX of 2000 is reported as 80.
void PushPointer(DisplayEventKind kind, int rootX, int rootY, int button, bool pressed) {
    DisplayEvent event;
    event.kind = kind;
    event.x = rootX - Covers().originX;
    event.y = rootY - Covers().originY;
    event.button = button;
    event.pressed = pressed;
    PushDisplayEvent(event);
}

}  // namespace

int X11OpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
    Display* connection = OwnX11Connection();
    if (connection == nullptr) return 0;
    // The first free slot, 0 marking a free one, so a closed cover's number is given out again.
    int slot = 0;
    while (slot < kMaxX11Covers && Covers().windows[slot] != 0) ++slot;
    if (slot == kMaxX11Covers || RectIsEmpty(rect)) {
        DisplayFail(DisplayErrorKind::kNotSupported, "no more covers, or one of no size");
        return 0;
    }
    // Read again for each cover opened, and one origin serves them all: it places the window below
    // and turns its events back in PushPointer.
    X11PrimaryOrigin(Covers().originX, Covers().originY);
    XColor colour = {};
    // X's colour channels have 16 bits: times 257, 255 becomes 65535 and 128 becomes 32896, so
    // full stays full.
    colour.red = static_cast<unsigned short>(red * 257);
    colour.green = static_cast<unsigned short>(green * 257);
    colour.blue = static_cast<unsigned short>(blue * 257);
    const int screen = DefaultScreen(connection);
    // A colour the server cannot allocate gives a black cover, not a failure.
    if (!XAllocColor(connection, DefaultColormap(connection, screen), &colour))
        colour.pixel = BlackPixel(connection, screen);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = colour.pixel;
    attributes.override_redirect = True;  // no window manager moves, frames or stacks it
    attributes.cursor = EmptyCursor(connection);
    attributes.event_mask = PointerMotionMask | ButtonPressMask | ButtonReleaseMask;
    // Created but not mapped: nothing is seen until X11ShowCover. The rectangle's right and bottom
    // are exclusive, so their differences are the size.
    const Window window = XCreateWindow(
        connection, DefaultRootWindow(connection), Covers().originX + rect.left, Covers().originY + rect.top,
        static_cast<unsigned>(rect.right - rect.left), static_cast<unsigned>(rect.bottom - rect.top), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWCursor | CWEventMask, &attributes);
    XFlush(connection);
    Covers().windows[slot] = window;
    // Numbered from 1, as 0 tells the caller of failure.
    return slot + 1;
}

void X11ShowCover(int cover) {
    Display* connection = OwnX11Connection();
    if (connection == nullptr || cover < 1 || cover > kMaxX11Covers || Covers().windows[cover - 1] == 0) return;
    // Raised as it is mapped, since no window manager will put it in front.
    XMapRaised(connection, Covers().windows[cover - 1]);
    XFlush(connection);
}

void X11CloseCover(int cover) {
    Display* connection = OwnX11Connection();
    // A number out of range or already closed is passed over, which lets X11CloseCovers try every
    // slot.
    if (connection == nullptr || cover < 1 || cover > kMaxX11Covers || Covers().windows[cover - 1] == 0) return;
    XDestroyWindow(connection, Covers().windows[cover - 1]);
    XFlush(connection);
    Covers().windows[cover - 1] = 0;
}

// True means the event was a cover's, even when nothing is pushed for it, as with a wheel turn.
bool TakeCoverEvent(const XEvent& event) {
    const Window window = event.xany.window;
    bool ours = false;
    for (const Window cover : Covers().windows) ours = ours || (cover != 0 && cover == window);
    if (!ours) return false;
    if (event.type == MotionNotify) {
        PushPointer(DisplayEventKind::kPointerMoved, event.xmotion.x_root, event.xmotion.y_root, 0, false);
    } else if (event.type == ButtonPress || event.type == ButtonRelease) {
        // X numbers the buttons as the display does, but for the wheel (4 to 7) and the side
        // buttons after it (8 and 9).
        const unsigned int b = event.xbutton.button;
        // Button 3 stays 3 and 9 becomes kButtonX2, while 4 to 7 give 0 and are dropped.
        const int button = b <= 3 ? int(b) : b == 8 ? kButtonX1 : b == 9 ? kButtonX2 : 0;
        if (button != 0) {
            PushPointer(DisplayEventKind::kButton, event.xbutton.x_root, event.xbutton.y_root, button,
                        event.type == ButtonPress);
        }
    }
    return true;
}

void X11CloseCovers() {
    for (int i = 1; i <= kMaxX11Covers; ++i) X11CloseCover(i);
    Display* connection = OwnX11Connection();
    if (connection != nullptr && Covers().emptyCursor != 0) XFreeCursor(connection, Covers().emptyCursor);
    // Clears the freed cursor's id too, so that the next cover makes a new one.
    Covers() = CoverWindows{};
}
