// offscreen.cpp - the off-screen display (offscreen.h): its one state record, written only
// here, and its table of operations (driver.h).
#include "winapi/display/offscreen/offscreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "winapi/bitmap_copy.h"
#include "winapi/display/buffer_ring.h"
#include "winapi/display/descriptor_wait.h"
#include "winapi/display/display_errors.h"
#include "winapi/display/driver.h"
#include "winapi/display/events.h"
#include "winapi/display/image_writes.h"
#include "winapi/display/written_bits.h"

namespace {

// Memory that starts a 64-byte line, zero.
struct LineMemory {
    // Memory from aligned_alloc has to go back through free, not delete.
    std::unique_ptr<uint8_t, decltype(&std::free)> bytes{nullptr, &std::free};
    bool Take(size_t size) {
        // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes become 128. A
        // failed allocation still lets go of the old block, since reset takes the null.
        const size_t rounded = (size + 63) / 64 * 64;
        bytes.reset(static_cast<uint8_t*>(std::aligned_alloc(64, rounded > 0 ? rounded : 64)));
        if (bytes) std::memset(bytes.get(), 0, rounded);
        return bytes != nullptr;
    }
};

// Keeps no picture: whether the cursor hides the pointer is all that is read back of it.
struct OffscreenCursor {
    bool transparent = false;
};

// A blank record is a closed window: opening, closing and Reset all assign one, which also frees
// the pixels of the window before.
struct OffscreenWindow {
    bool open = false;
    bool shown = false;
    int width = 0;
    int height = 0;
    // A surface: its pixels and marks.
    LineMemory surface;
    std::vector<uint64_t> marks;
    ImageWrites writes;
    // A ring: its buffers, and the present each was shown at (0: not held).
    LineMemory ringMemory;
    BufferRing ring;
    uint64_t shownAt[kRingBuffers] = {};
    DisplayImage image;
    bool takesDrawing = false;    // no image: the paint's drawing comes straight to the screen
    std::vector<uint8_t> screen;  // what the screen shows, laid out as the image
    uint64_t presents = 0;
    // Borrowed: the caller owns the cursor until DestroyCursor, which clears this if it is the one
    // set.
    const OffscreenCursor* cursor = nullptr;
};

struct OffscreenState {
    bool started = false;
    OffscreenSetup setup;
    OffscreenWindow window;
    std::deque<DisplayEvent> pending;  // pushed by the test, not yet pumped
    OffscreenCover covers[kMaxDisplayMonitors];
    int coverIds[kMaxDisplayMonitors] = {};  // 0: the slot is free
    // Starts at 1 because 0 marks a free slot and is also OpenCover's answer on failure.
    int nextCoverId = 1;
    int pointerX = 0;
    int pointerY = 0;
    bool windowSeen = true;  // as the test says (OffscreenSetWindowSeen)
};

OffscreenState offscreen;

// Builds the image and the screen for the window's width and height, which the caller sets first
// and keeps positive. OpenWindow and OffscreenResizeWindow both come through here, so a resize
// starts from new, zeroed memory.
bool MakeImage(OffscreenWindow& window) {
    const OffscreenSetup& setup = offscreen.setup;
    DisplayImage& image = window.image;
    image = DisplayImage{};
    image.width = window.width;
    image.height = window.height;
    if (setup.image == OffscreenImageKind::kNoImage) {
        // Only the screen, laid out as a surface of 0x00RRGGBB would be.
        image.pitch = window.width * 4;
        image.bytesPerPixel = 4;
    } else if (setup.image == OffscreenImageKind::kBufferRing) {
        // Rounds each row up to whole 64-byte lines, the layout that written and behind bits need:
        // 100 pixels are 400 bytes, so the stride is 448.
        const int stride = (window.width * 4 + 63) / 64 * 64;
        if (!window.ringMemory.Take(size_t(stride) * size_t(window.height) * kRingBuffers)) {
            return DisplayFailNoImageMemory(window.width, window.height);
        }
        InitBufferRing(window.ring, window.ringMemory.bytes.get(), window.width, window.height, stride);
        // None of the new buffers has been presented, so the screen holds none of them.
        for (uint64_t& at : window.shownAt) at = 0;
        image.pitch = stride;
        image.bytesPerPixel = 4;
    } else {
        image.bytesPerPixel = setup.bytesPerPixel;
        // Rows are padded to whole 32-bit words: 5 pixels of 3 bytes are 15 bytes, so the pitch is
        // 16.
        image.pitch = (window.width * setup.bytesPerPixel + 3) / 4 * 4;
        image.redMask = setup.redMask;
        image.greenMask = setup.greenMask;
        image.blueMask = setup.blueMask;
        if (!window.surface.Take(size_t(image.pitch) * size_t(window.height))) {
            return DisplayFailNoImageMemory(window.width, window.height);
        }
        image.pixels = window.surface.bytes.get();
        // New memory means a new serial, even where the size is the same as before.
        image.serial = NextImageSerial();
        // What a shared surface holds at first is not known: every group may be lit.
        window.writes = ImageWrites{};
        window.writes.wordsPerRow = WrittenWords(window.width);
        // Filled before its address is taken below, since assign may move the words.
        window.marks.assign(size_t(window.writes.wordsPerRow) * size_t(window.height), ~uint64_t(0));
        window.writes.mayBeLit = window.marks.data();
        image.writes = &window.writes;
    }
    window.takesDrawing = setup.image == OffscreenImageKind::kNoImage;
    // The screen starts black and shares the image's pitch, so one byte offset finds a pixel in
    // both.
    window.screen.assign(size_t(image.pitch) * size_t(window.height), 0);
    return true;
}

// The screen lets go of the buffers it has held for `screenHolds` presents.
void ReleaseHeldBuffers(OffscreenWindow& window) {
    // At least one present, so the buffer just shown is not released by the same Present that
    // marked it.
    const uint64_t holds = uint64_t(offscreen.setup.screenHolds > 0 ? offscreen.setup.screenHolds : 1);
    for (int i = 0; i < kRingBuffers; ++i) {
        // With two holds, a buffer shown at present 3 stays held through present 4 and is released
        // at 5, as 3 + 2 <= 5.
        if (window.shownAt[i] != 0 && window.shownAt[i] + holds <= window.presents) {
            window.shownAt[i] = 0;
            window.ring.buffers[i].held = false;
        }
    }
}

DisplayEvent Event(DisplayEventKind kind) {
    DisplayEvent event;
    event.kind = kind;
    return event;
}

// --- The table's operations --------------------------------------------------------------------

bool NeverReachable() { return false; }

bool Start() {
    offscreen.started = true;
    return true;
}

void Shutdown() {
    // The setup outlives a shutdown, so what a test configured still applies at the next start;
    // window, pending events, covers and pointer position go back to their defaults.
    const OffscreenSetup setup = offscreen.setup;
    offscreen = OffscreenState{};
    offscreen.setup = setup;
}

bool ScreenSize(DisplaySize& pixels, DisplaySize& points) {
    pixels = points = offscreen.setup.screen;
    return true;
}

int Monitors(DisplayMonitor* monitors, int capacity) {
    const OffscreenSetup& setup = offscreen.setup;
    // The full number is returned even when capacity is smaller; only the entries that fit are
    // written.
    const int count = 1 + setup.otherCount;
    for (int i = 0; i < count && i < capacity; ++i) {
        monitors[i].primary = i == 0;
        monitors[i].rect = i == 0 ? DisplayRect{0, 0, setup.screen.width, setup.screen.height} : setup.others[i - 1];
    }
    return count;
}

bool OpenWindow(const DisplayWindowRequest& request) {
    OffscreenWindow& window = offscreen.window;
    if (window.open) return DisplayFail(DisplayErrorKind::kNotSupported, "the display has a window already");
    window = OffscreenWindow{};
    // An empty or negative request becomes one pixel, so there is memory behind every image.
    window.width = request.width > 0 ? request.width : 1;
    window.height = request.height > 0 ? request.height : 1;
    // The window counts as open only once its image exists; after a failure Image still answers
    // null and OpenWindow can be tried again.
    if (!MakeImage(window)) return false;
    window.open = true;
    return true;
}

// Frees the pixels too: an image looked up earlier must not be used after this.
void CloseWindow() { offscreen.window = OffscreenWindow{}; }

void ShowWindow() {
    if (offscreen.window.open) offscreen.window.shown = true;
}

bool WindowShown() { return offscreen.window.shown; }

// Kept outside the window record, so closing or opening a window leaves it as the test set it;
// Reset and Shutdown make it true again.
bool WindowSeen() { return offscreen.windowSeen; }

bool Pointer(int& x, int& y) {
    x = offscreen.pointerX;
    y = offscreen.pointerY;
    return true;
}

// Takes the first free slot and leaves the cover hidden until ShowCover. The colour is packed as
// 0x00RRGGBB: 0x12, 0x34, 0x56 give 0x123456.
int OpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
    for (int i = 0; i < kMaxDisplayMonitors; ++i) {
        if (offscreen.coverIds[i] != 0) continue;
        // Ids go on counting through Reset, so the id of a closed cover does not come to mean the
        // next one in its slot.
        offscreen.coverIds[i] = offscreen.nextCoverId++;
        offscreen.covers[i] = OffscreenCover{rect, uint32_t(red) << 16 | uint32_t(green) << 8 | blue, false};
        return offscreen.coverIds[i];
    }
    DisplayFail(DisplayErrorKind::kNoMemory, "no room for another cover");
    return 0;
}

OffscreenCover* CoverOf(int id) {
    for (int i = 0; i < kMaxDisplayMonitors; ++i) {
        if (offscreen.coverIds[i] == id) return &offscreen.covers[i];
    }
    return nullptr;
}

void ShowCover(int id) {
    if (OffscreenCover* cover = CoverOf(id)) cover->shown = true;
}

// Only the id is cleared; the slot's old contents are passed over until OpenCover overwrites them.
void CloseCover(int id) {
    for (int i = 0; i < kMaxDisplayMonitors; ++i) {
        if (offscreen.coverIds[i] == id) offscreen.coverIds[i] = 0;
    }
}

const DisplayImage* Image() {
    OffscreenWindow& window = offscreen.window;
    if (!window.open || window.takesDrawing) return nullptr;
    // MakeImage leaves a ring's pixels unset, so the record goes through RingImage at each lookup;
    // a surface's record stays as it was made.
    if (offscreen.setup.image == OffscreenImageKind::kBufferRing) RingImage(window.ring, window.image);
    return &window.image;
}

// Copies the changed areas to the screen, then counts the present and, for a ring, marks the
// current buffer as held before older ones are released. Pixels changed outside the given areas
// stay as they were on the screen, so a test can see an area that was not reported.
void Present(const DisplayRect* areas, int count) {
    OffscreenWindow& window = offscreen.window;
    if (!window.open) return;
    const DisplayImage& image = window.image;
    const DisplayRect bounds = {0, 0, window.width, window.height};
    if (offscreen.setup.image == OffscreenImageKind::kBufferRing) RingPainted(window.ring);
    // The screen takes only what it is told changed, as a compositor's damage or an X server's
    // update of a shared image.
    for (int i = 0; i < count && offscreen.setup.keepsScreen && !window.takesDrawing; ++i) {
        DisplayRect r = areas[i];
        // Clipped to the window so that the copy stays inside both the image and the screen.
        if (!ClipRect(r, bounds)) continue;
        const size_t bytes = size_t(r.right - r.left) * size_t(image.bytesPerPixel);
        for (int y = r.top; y < r.bottom; ++y) {
            // Row 2, column 10 at a pitch of 448 and 4 bytes a pixel is byte 896 + 40 = 936.
            const size_t at = size_t(y) * size_t(image.pitch) + size_t(r.left) * size_t(image.bytesPerPixel);
            std::memcpy(window.screen.data() + at, image.pixels + at, bytes);
        }
    }
    // Counted before the ring is marked: the first present is number 1, as 0 in shownAt means not
    // held.
    ++window.presents;
    if (offscreen.setup.image == OffscreenImageKind::kBufferRing) {
        window.ring.buffers[window.ring.current].held = true;
        window.shownAt[window.ring.current] = window.presents;
        ReleaseHeldBuffers(window);
    }
}

bool TakesDrawing() { return offscreen.window.open && offscreen.window.takesDrawing; }

// Only for the layout without an image, whose pixels are 4 bytes wide. The pointer lasts until the
// screen is next made anew.
uint32_t* ScreenRow(int y) {
    OffscreenWindow& window = offscreen.window;
    return reinterpret_cast<uint32_t*>(window.screen.data() + size_t(y) * size_t(window.image.pitch));
}

// Draws straight to the screen with no Present needed to show it. Nothing is clipped here, so the
// area must already lie inside the window.
void CopyRows(const DisplayBitmapRows& rows, const DisplayRect& area) {
    if (!offscreen.setup.keepsScreen) return;
    for (int y = area.top; y < area.bottom; ++y) {
        // rows.first belongs to area.top: with a top of 10, row 12 is read two steps on.
        const uint8_t* in = rows.first + ptrdiff_t(y - area.top) * rows.step;
        ConvertRowToXrgb(ScreenRow(y) + area.left, in, area.right - area.left, 0);
    }
}

void FillArea(const DisplayRect& area, uint8_t red, uint8_t green, uint8_t blue) {
    if (!offscreen.setup.keepsScreen) return;
    const uint32_t pixel = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    for (int y = area.top; y < area.bottom; ++y) std::fill(ScreenRow(y) + area.left, ScreenRow(y) + area.right, pixel);
}

// Moves the test's events, oldest first, into the queue DisplayNextEvent reads. Pending has no
// limit of its own, but that queue drops what exceeds its capacity.
void Pump() {
    while (!offscreen.pending.empty()) {
        PushDisplayEvent(offscreen.pending.front());
        offscreen.pending.pop_front();
    }
}

// There is no descriptor to add; -1 instead of a count tells the wait that pushed events are still
// to be pumped.
int WatchNothing(pollfd*) { return offscreen.pending.empty() ? 0 : -1; }

void Wait(int timeoutMs, int wakeFd) { WaitOnDescriptors(DescriptorWait{WatchNothing, nullptr}, timeoutMs, wakeFd); }

void* CreateCursor(const uint8_t*, const uint8_t* mask, int width, int height, int, int) {
    OffscreenCursor* cursor = new (std::nothrow) OffscreenCursor;
    if (cursor == nullptr) return nullptr;
    // The mask has one bit a pixel in whole bytes per row: 10 by 16 pixels are 2 * 16 = 32 bytes
    // to look through.
    cursor->transparent = CursorShowsNothing(mask, width, height);
    return cursor;
}

void DestroyCursor(void* cursor) {
    // Cleared before the delete, or OffscreenPointerHidden would read a freed cursor.
    if (offscreen.window.cursor == cursor) offscreen.window.cursor = nullptr;
    delete static_cast<OffscreenCursor*>(cursor);
}

// Stored in the window record, so a cursor set before OpenWindow is forgotten when the window
// opens.
void SetCursor(void* cursor) { offscreen.window.cursor = static_cast<const OffscreenCursor*>(cursor); }

// Leaves the setup, the pointer position and the cover id count alone, unlike Shutdown, which
// keeps the setup only.
void Reset() {
    offscreen.window = OffscreenWindow{};
    offscreen.pending.clear();
    for (int& id : offscreen.coverIds) id = 0;
    offscreen.windowSeen = true;
}

}  // namespace

// Slots are named in the order DisplayDriver declares them, as C++ requires. The drawing slots are
// filled for every setup; TakesDrawing decides at run time whether they are used.
const DisplayDriver kOffscreenDriver = {
    .name = "offscreen",
    .namedBy = nullptr,
    .reachable = NeverReachable,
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
    .showCover = ShowCover,
    .closeCover = CloseCover,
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

// --- What a test sets up and reads back --------------------------------------------------------

void OffscreenConfigure(const OffscreenSetup& setup) { offscreen.setup = setup; }

void OffscreenPushEvent(const DisplayEvent& event) { offscreen.pending.push_back(event); }

// The image changes at once while the event waits for Pump, which keeps the promise of kResized
// that the image is resized already. Without an open window, or with a size that is not positive,
// nothing happens and no event is queued.
void OffscreenResizeWindow(int width, int height) {
    OffscreenWindow& window = offscreen.window;
    if (!window.open || width <= 0 || height <= 0) return;
    window.width = width;
    window.height = height;
    if (!MakeImage(window)) DisplayLost("the window image");
    DisplayEvent event = Event(DisplayEventKind::kResized);
    event.width = width;
    event.height = height;
    offscreen.pending.push_back(event);
}

// ScreenSize and Monitors answer with the new size at once, before the event is pumped. The size
// is part of the setup, so it survives Reset and Shutdown.
void OffscreenChangeScreen(int width, int height) {
    offscreen.setup.screen = DisplaySize{width, height};
    DisplayEvent event = Event(DisplayEventKind::kScreenChanged);
    event.width = width;
    event.height = height;
    offscreen.pending.push_back(event);
}

void OffscreenSetWindowSeen(bool seen) { offscreen.windowSeen = seen; }

// Changes only what Pointer answers; a test that wants a kPointerMoved event pushes it itself.
void OffscreenSetPointer(int x, int y) {
    offscreen.pointerX = x;
    offscreen.pointerY = y;
}

// Reads the screen, not the image, so a pixel painted but not yet presented still has its old
// value. A closed window or a point outside it gives 0, the same as black.
uint32_t OffscreenShownPixel(int x, int y) {
    const OffscreenWindow& window = offscreen.window;
    if (!window.open || x < 0 || y < 0 || x >= window.width || y >= window.height) return 0;
    const int bytes = window.image.bytesPerPixel;
    // Zeroed first because a narrower pixel fills only some of its bytes.
    uint32_t value = 0;
    std::memcpy(&value, window.screen.data() + size_t(y) * size_t(window.image.pitch) + size_t(x) * size_t(bytes),
                size_t(bytes));
    // Drops the unused top byte of 32-bit pixels, 0xFF123456 to 0x123456; narrower ones come back
    // raw, in the setup's own masks.
    return bytes == 4 ? value & 0xFFFFFFu : value;
}

// Packs the open covers without gaps, slots 0 and 2 into entries 0 and 1, and returns how many are
// open even beyond capacity.
int OffscreenCovers(OffscreenCover* covers, int capacity) {
    int count = 0;
    for (int i = 0; i < kMaxDisplayMonitors; ++i) {
        if (offscreen.coverIds[i] == 0) continue;
        if (count < capacity) covers[count] = offscreen.covers[i];
        ++count;
    }
    return count;
}

// False while no cursor is set: hiding takes a shown window and a cursor whose mask is empty.
bool OffscreenPointerHidden() {
    return offscreen.window.shown && offscreen.window.cursor != nullptr && offscreen.window.cursor->transparent;
}
