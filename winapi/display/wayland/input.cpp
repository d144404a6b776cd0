// input.cpp - the Wayland back end's seat: the keyboard through xkbcommon, the pointer over the
// window, a held key's repeats, and cursors.
//
// Keys are named by the keysym their key has at its first level in the layout in use, as SDL
// and Windows name them (Shift+1 is still the 1 key). Every keymap the compositor sends is taken
// at once, before the keys that follow it: a virtual keyboard (wtype's, one for each call) comes
// with a keymap of its own. Repeats are made here, as the compositor asks, on a timer the loop
// sleeps on.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <new>

#include "winapi/display/events.h"
#include "winapi/display/wayland/buffers.h"
#include "winapi/display/wayland/keys.h"
#include "winapi/display/wayland/wayland.h"

namespace {

// --- Keys --------------------------------------------------------------------------------------

WaylandKeyboardState& Keyboard() { return wayland.keyboard; }

// A repeatKey of zero means that nothing repeats: TakeKeyRepeats returns at once and the loop
// stops polling the timer. Disarming the timer also drops expiries not yet read, so none of them
// reaches the next key's repeat.
void StopRepeat() {
    WaylandKeyboardState& keyboard = Keyboard();
    keyboard.repeatKey = 0;
    const itimerspec off = {};
    if (keyboard.timerFd >= 0) timerfd_settime(keyboard.timerFd, 0, &off, nullptr);
}

// Arms the timer for a key just pressed, replacing the repeat of any key before it. A key the
// keymap does not repeat, such as a modifier, returns early and leaves the running repeat alone,
// so holding a letter and then pressing Shift keeps the letter repeating.
void StartRepeat(uint32_t key, int displayKey) {
    WaylandKeyboardState& keyboard = Keyboard();
    if (keyboard.repeatRate <= 0 || keyboard.timerFd < 0 || keyboard.keymap == nullptr ||
        !xkb_keymap_key_repeats(keyboard.keymap, key + 8)) {
        return;
    }
    keyboard.repeatKey = key;
    keyboard.repeatDisplayKey = displayKey;
    // The rate is in keys per second and the delay in milliseconds: a rate of 25 gives 40,000,000
    // ns between repeats, and a delay of 600 gives 0 s and 600,000,000 ns before the first. The
    // seconds are split off because tv_nsec must stay below one second.
    const long intervalNs = 1000000000L / keyboard.repeatRate;
    itimerspec timer = {};
    timer.it_value.tv_sec = keyboard.repeatDelayMs / 1000;
    timer.it_value.tv_nsec = long(keyboard.repeatDelayMs % 1000) * 1000000L;
    // A first expiry of zero would disarm the timer instead of firing at once, so a delay of 0
    // becomes one nanosecond.
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0) timer.it_value.tv_nsec = 1;
    timer.it_interval.tv_sec = intervalNs / 1000000000L;
    timer.it_interval.tv_nsec = intervalNs % 1000000000L;
    timerfd_settime(keyboard.timerFd, 0, &timer, nullptr);
}

bool AltHeld() {
    const WaylandKeyboardState& keyboard = Keyboard();
    return keyboard.state != nullptr &&
           xkb_state_mod_name_is_active(keyboard.state, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
}

// Alt is looked up for each event, repeats included, so a repeat tells whether Alt is held now and
// not whether it was when the key went down.
void PushKey(int key, bool repeat) {
    DisplayEvent event;
    event.kind = DisplayEventKind::kKeyDown;
    event.key = key;
    event.alt = AltHeld();
    event.repeat = repeat;
    PushDisplayEvent(event);
}

// Takes a new keymap in whole or not at all: the keymap and its state are both built before the
// old pair is let go, so a failure at any step leaves the old two in use together.
void OnKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    WaylandKeyboardState& keyboard = Keyboard();
    void* text =
        format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    // The descriptor is ours to close on every path, an unknown format included; the mapping
    // outlives it.
    close(fd);
    if (text == MAP_FAILED) return;
    // The size may count a terminating zero, which is no part of the text; strnlen leaves it out
    // and never reads past the mapping when there is none.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(keyboard.context, static_cast<const char*>(text),
                                                    strnlen(static_cast<const char*>(text), size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap == nullptr) return;  // the keys that follow are named by the keymap before
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return;
    }
    // The repeating key was named through the old keymap, so its repeat ends with it. Both unrefs
    // accept null, as they get for the first keymap.
    StopRepeat();
    xkb_state_unref(keyboard.state);
    xkb_keymap_unref(keyboard.keymap);
    keyboard.keymap = keymap;
    keyboard.state = state;
}

void PushFocus(bool focused) {
    DisplayEvent event;
    event.kind = DisplayEventKind::kFocus;
    event.focused = focused;
    PushDisplayEvent(event);
}

// Focus is reported for the window only; a cover that gets the keyboard raises no event. Keys
// already down on entering, which come in the array, are not reported either.
void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    if (surface != nullptr && surface == wayland.window.surface) PushFocus(true);
}

void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface* surface) {
    // Once the keyboard has left, the key's release is no longer sent here, so a repeat left
    // running would have nothing to end it. This holds whichever surface was left.
    StopRepeat();
    if (surface != nullptr && surface == wayland.window.surface) PushFocus(false);
}

void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    WaylandKeyboardState& keyboard = Keyboard();
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
        // A release raises no event and only ends the repeat of its own key; letting go of another
        // key does not disturb it.
        if (key == keyboard.repeatKey) StopRepeat();
        return;
    }
    if (keyboard.keymap == nullptr || keyboard.state == nullptr) return;
    const xkb_keycode_t code = key + 8;  // evdev codes are XKB's less 8
    // The layout comes from the state, so a switch of layout renames the keys, while level 0 is
    // fixed, so Shift does not. A key with no symbol there is still pushed, as kKeyUnnamed.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(keyboard.state, code);
    const xkb_keysym_t* syms = nullptr;
    const int count =
        layout == XKB_LAYOUT_INVALID ? 0 : xkb_keymap_key_get_syms_by_level(keyboard.keymap, code, layout, 0, &syms);
    const int displayKey = count > 0 ? WaylandKeyOf(syms[0]) : kKeyUnnamed;
    PushKey(displayKey, false);
    StartRepeat(key, displayKey);
}

void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    // The compositor sends the complete masks each time, so they replace what the state held. No
    // key press is fed to the state here: AltHeld and the layout in OnKey rest on this call alone.
    if (Keyboard().state != nullptr) xkb_state_update_mask(Keyboard().state, depressed, latched, locked, 0, 0, group);
}

// A rate of 0 turns repeating off, also for a key held now. Another rate or delay counts from the
// next StartRepeat, as a timer already armed keeps its interval.
void OnRepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delay) {
    Keyboard().repeatRate = rate > 0 ? rate : 0;
    Keyboard().repeatDelayMs = delay > 0 ? delay : 0;
    if (rate <= 0) StopRepeat();
}

const wl_keyboard_listener kKeyboardListener = {
    .keymap = OnKeymap,
    .enter = OnKeyboardEnter,
    .leave = OnKeyboardLeave,
    .key = OnKey,
    .modifiers = OnModifiers,
    .repeat_info = OnRepeatInfo,
};

// --- The pointer -------------------------------------------------------------------------------

WaylandPointerState& Pointer() { return wayland.pointer; }

// Zero stands for a button without a name here. OnButton must drop it before using the number,
// since it shifts by the number less one.
int ButtonOf(uint32_t code) {
    switch (code) {
        case BTN_LEFT:
            return kButtonLeft;
        case BTN_RIGHT:
            return kButtonRight;
        case BTN_MIDDLE:
            return kButtonMiddle;
        case BTN_SIDE:
            return kButtonX1;
        case BTN_EXTRA:
            return kButtonX2;
        default:
            return 0;
    }
}

// The caller updates buttonsHeld first, so a press already counts its own button as held and a
// release no longer does.
void PointerEvent(DisplayEventKind kind, int button = 0, bool pressed = false) {
    DisplayEvent event;
    event.kind = kind;
    event.button = button;
    event.pressed = pressed;
    event.buttonsHeld = Pointer().buttonsHeld;
    WaylandPointer(event.x, event.y);
    PushDisplayEvent(event);
}

bool OverCover() {
    int x = 0, y = 0;
    const WaylandPointerState& pointer = Pointer();
    return pointer.surface != nullptr && CoverPoint(pointer.surface, pointer.x, pointer.y, x, y);
}

void OnPointerEnter(void*, wl_pointer* device, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    WaylandPointerState& pointer = Pointer();
    // Setting a cursor takes the serial of the latest enter, so it is kept for cursors set later
    // while the pointer stays. It has to be stored before ApplyCursor below, which sends it.
    pointer.enterSerial = serial;
    pointer.surface = surface;
    pointer.over = surface != nullptr && surface == wayland.window.surface;
    pointer.x = wl_fixed_to_double(x);
    pointer.y = wl_fixed_to_double(y);
    if (OverCover()) wl_pointer_set_cursor(device, serial, nullptr, 0, 0);  // a cover shows no pointer
    ApplyCursor();
}

void OnPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {
    Pointer().over = false;
    Pointer().surface = nullptr;
    // Releases that come while the pointer is over neither the window nor a cover are ignored by
    // OnButton, so a bit left set here would stay set.
    Pointer().buttonsHeld = 0;
}

void OnMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    WaylandPointerState& pointer = Pointer();
    pointer.x = wl_fixed_to_double(x);
    pointer.y = wl_fixed_to_double(y);
    if (pointer.over || OverCover()) PointerEvent(DisplayEventKind::kPointerMoved);
}

void OnButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t code, uint32_t state) {
    WaylandPointerState& pointer = Pointer();
    const int button = ButtonOf(code);
    if ((!pointer.over && !OverCover()) || button == 0) return;
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    // Button number n has bit n - 1: number 3 sets 1 << 2, which is 4, and its release clears only
    // that bit.
    const uint32_t bit = uint32_t(1) << (button - 1);
    pointer.buttonsHeld = pressed ? pointer.buttonsHeld | bit : pointer.buttonsHeld & ~bit;
    PointerEvent(DisplayEventKind::kButton, button, pressed);
}

// Scrolling raises no display event; these handlers only fill their slots in the listener.
void OnAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, uint32_t) {}
void OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void OnAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

// Every event of the header's version, so that no slot is left null whatever version is bound.
}  // namespace

// Call this before the surface is destroyed. The pointer's surface is known by its address alone,
// and a stale one could match a new surface created at the same place.
void ForgetPointerSurface(const wl_surface* surface) {
    WaylandPointerState& pointer = Pointer();
    if (pointer.surface == surface) pointer.surface = nullptr;
    if (surface == wayland.window.surface) pointer.over = false;
}

namespace {

const wl_pointer_listener kPointerListener = {
    .enter = OnPointerEnter,
    .leave = OnPointerLeave,
    .motion = OnMotion,
    .button = OnButton,
    .axis = OnAxis,
    .frame = OnFrame,
    .axis_source = OnAxisSource,
    .axis_stop = OnAxisStop,
    .axis_discrete = OnAxisDiscrete,
    .axis_value120 = OnAxisValue120,
};

// --- The seat ----------------------------------------------------------------------------------

void ReleaseKeyboard() {
    // Ends only the device. The keymap, its state, the context and the timer stay for a keyboard
    // that may come later; ReleaseSeat frees them. Where the bound version has no release request,
    // the proxy is destroyed on our side only.
    WaylandKeyboardState& keyboard = Keyboard();
    StopRepeat();
    if (keyboard.keyboard != nullptr) {
        if (wl_keyboard_get_version(keyboard.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
            wl_keyboard_release(keyboard.keyboard);
        } else {
            wl_keyboard_destroy(keyboard.keyboard);
        }
    }
    keyboard.keyboard = nullptr;
}

void ReleasePointer() {
    WaylandPointerState& pointer = Pointer();
    if (pointer.pointer != nullptr) {
        if (wl_pointer_get_version(pointer.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
            wl_pointer_release(pointer.pointer);
        } else {
            wl_pointer_destroy(pointer.pointer);
        }
    }
    // Clears the position, the held buttons and the enter serial along with the device. The chosen
    // cursor is kept apart, in wayland.cursor, and is applied when a new pointer enters the
    // window.
    pointer = WaylandPointerState{};
}

// A seat's devices come and go (a virtual keyboard or pointer appears with its first client).
void OnCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
    // Each event gives the full set of capabilities, so it is compared with the devices held: one
    // already bound is not bound twice, and one no longer listed is let go.
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (keyboard && Keyboard().keyboard == nullptr) {
        Keyboard().keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(Keyboard().keyboard, &kKeyboardListener, nullptr);
    } else if (!keyboard && Keyboard().keyboard != nullptr) {
        ReleaseKeyboard();
    }
    if (pointer && Pointer().pointer == nullptr) {
        Pointer().pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(Pointer().pointer, &kPointerListener, nullptr);
    } else if (!pointer && Pointer().pointer != nullptr) {
        ReleasePointer();
    }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {.capabilities = OnCapabilities, .name = OnSeatName};

// --- Cursors -----------------------------------------------------------------------------------

struct WaylandCursor {
    // Not the same as having no WaylandCursor set: a null surface hides the pointer, while a null
    // wayland.cursor leaves it to the compositor.
    wl_surface* surface = nullptr;  // null: no cursor at all (every pixel transparent)
    wl_buffer* buffer = nullptr;
    int hotX = 0;
    int hotY = 0;
};

// The planes as pixels: data 1 mask 1 black, data 0 mask 1 white, mask 0 transparent; rows of
// whole bytes, the leftmost pixel in the top bit.
wl_buffer* CursorBuffer(const uint8_t* data, const uint8_t* mask, int width, int height) {
    const int rowBytes = (width + 7) / 8;
    return MakeShmBuffer(wayland.shm, width, height, WL_SHM_FORMAT_ARGB8888, [&](uint32_t* pixels) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // With a width of 32 a row is 4 bytes, so pixel x = 10, y = 1 is in byte 1 * 4 +
                // 10 / 8 = 5, at bit 7 - 10 % 8 = 5. A width of 33 takes 5 bytes a row.
                const int byte = y * rowBytes + x / 8, bit = 7 - x % 8;
                const bool opaque = (mask[byte] >> bit & 1) != 0, dark = (data[byte] >> bit & 1) != 0;
                // The mask decides first: a data bit under a clear mask bit has no effect. Alpha
                // is either zero or full, so the colours need no scaling by it, as the format's
                // premultiplied alpha would otherwise ask.
                pixels[y * width + x] = !opaque ? 0u : dark ? 0xFF000000u : 0xFFFFFFFFu;
            }
        }
    });
}

}  // namespace

// =============================================================================================
// Shared with the back end's other files
// =============================================================================================

void BindSeat(uint32_t globalName, uint32_t version) {
    WaylandKeyboardState& keyboard = Keyboard();
    keyboard.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Non-blocking, because TakeKeyRepeats reads it on each pump while a key repeats, whether or
    // not it has expired.
    keyboard.timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // Binds the lower of the offered version and 5: an offer of 7 gives 5, an offer of 3 gives 3.
    // This is why the release calls check the version of the object.
    wayland.seat = static_cast<wl_seat*>(
        wl_registry_bind(wayland.registry, globalName, &wl_seat_interface, version < 5 ? version : 5));
    wl_seat_add_listener(wayland.seat, &kSeatListener, nullptr);
}

// The devices go first, since ending the repeat still needs the timer that is closed below. It
// also runs when a start failed before any seat was bound, so each step has to cope with null.
void ReleaseSeat() {
    ReleaseKeyboard();
    ReleasePointer();
    WaylandKeyboardState& keyboard = Keyboard();
    xkb_state_unref(keyboard.state);
    xkb_keymap_unref(keyboard.keymap);
    xkb_context_unref(keyboard.context);
    if (keyboard.timerFd >= 0) close(keyboard.timerFd);
    keyboard = WaylandKeyboardState{};
    if (wayland.seat != nullptr) {
        if (wl_seat_get_version(wayland.seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
            wl_seat_release(wayland.seat);
        } else {
            wl_seat_destroy(wayland.seat);
        }
    }
    wayland.seat = nullptr;
}

void TakeKeyRepeats() {
    WaylandKeyboardState& keyboard = Keyboard();
    if (keyboard.repeatKey == 0) return;
    uint64_t expired = 0;
    // The read gives the number of expiries since the last one and resets it. With none it fails
    // at once and nothing is pushed.
    if (read(keyboard.timerFd, &expired, sizeof expired) != sizeof expired) return;
    // After a long stall a few repeats, not a burst of every one missed.
    constexpr uint64_t kMostRepeatsAtOnce = 4;
    // At 25 repeats a second, a stall of one second leaves 25 expiries: 4 are pushed and the other
    // 21 dropped, as the read has already cleared them.
    for (uint64_t i = 0; i < expired && i < kMostRepeatsAtOnce; ++i) PushKey(keyboard.repeatDisplayKey, true);
}

void ApplyCursor() {
    const WaylandPointerState& pointer = Pointer();
    // Off the window nothing is sent; the next enter calls this again with its new serial, so a
    // cursor chosen meanwhile is not lost.
    if (pointer.pointer == nullptr || !pointer.over) return;
    const WaylandCursor* cursor = static_cast<const WaylandCursor*>(wayland.cursor);
    if (cursor == nullptr) return;  // the compositor's own
    wl_pointer_set_cursor(pointer.pointer, pointer.enterSerial, cursor->surface, cursor->hotX, cursor->hotY);
}

void* WaylandCreateCursor(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX, int hotY) {
    WaylandCursor* cursor = new (std::nothrow) WaylandCursor;
    if (cursor == nullptr) return nullptr;
    cursor->hotX = hotX;
    cursor->hotY = hotY;
    bool visible = false;
    // Looks for any set mask bit, over 4 * 32 = 128 bytes for a 32 x 32 cursor. With none, no
    // buffer or surface is made and the cursor hides the pointer; the same happens when there is
    // no memory for the buffer.
    for (int i = 0; i < (width + 7) / 8 * height; ++i) visible = visible || mask[i] != 0;
    if (visible) cursor->buffer = CursorBuffer(data, mask, width, height);
    if (cursor->buffer != nullptr) {
        cursor->surface = wl_compositor_create_surface(wayland.compositor);
        wl_surface_attach(cursor->surface, cursor->buffer, 0, 0);
        wl_surface_damage(cursor->surface, 0, 0, width, height);
        wl_surface_commit(cursor->surface);
    }
    return cursor;
}

// Takes a cursor from WaylandCreateCursor, never null, as it is read without a check. If it is the
// one in use, wayland.cursor is cleared first, so that ApplyCursor cannot reach freed memory on
// the next enter.
void WaylandDestroyCursor(void* own) {
    WaylandCursor* cursor = static_cast<WaylandCursor*>(own);
    if (wayland.cursor == cursor) wayland.cursor = nullptr;
    if (cursor->surface != nullptr) wl_surface_destroy(cursor->surface);
    if (cursor->buffer != nullptr) wl_buffer_destroy(cursor->buffer);
    delete cursor;
}

void WaylandSetCursor(void* cursor) {
    // Only the pointer is kept; the cursor still belongs to the caller and must live until it is
    // replaced or destroyed. Null does not bring the compositor's cursor back at once, as
    // ApplyCursor then sends nothing.
    wayland.cursor = cursor;
    ApplyCursor();
}
