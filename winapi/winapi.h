// winapi.h - the small subset of Win32 that the pavo host uses, implemented on Linux.
//
// The host is written once against Win32 names. On Windows it includes <windows.h>; on Linux it
// includes this header instead, and the same source runs natively. Everything here is our own
// definition of the documented Win32 interface: names, values and record layouts as Win32 gives
// them, behaviour as the host relies on it, and no more.
//
// What is here (one window that paints, and covers of one colour beside it; one thread), and the
// file that holds it:
//   messages   GetMessageA, TranslateMessage, DispatchMessageA, PostQuitMessage,
//              DefWindowProcA                                                  loop.cpp
//   timers     SetTimer, KillTimer (ticks as WM_TIMER; no timer callbacks)     queue.cpp
//   input      keys, the mouse and window events as messages                  input.cpp
//   windows    RegisterClassA, CreateWindowExA, DestroyWindow, ShowWindow, UpdateWindow,
//              GetClientRect, GetDesktopWindow, GetShellWindow, SendMessageA,
//              InvalidateRect                                                  window.cpp
//   painting   BeginPaint, EndPaint, StretchDIBits (unscaled 24-bit BI_RGB only)
//                                        paint.cpp, bitmap_copy.cpp
//   resources  LoadIconA, CreateCursor, DestroyCursor, CreateSolidBrush, DeleteObject,
//              GlobalAlloc (GMEM_FIXED), GlobalFree                            resources.cpp
//   errors     GetLastError, SetLastError, FormatMessageA (the system's words for the last
//              error)                                                          errors.cpp
//   system     GetSystemMetrics (the screen, the virtual screen, SM_CMONITORS, the drag
//              threshold), GetModuleHandleA,
//              GetCursorPos, EnumDisplayMonitors and GetMonitorInfoA, MessageBoxA
//              (information on stdout, the rest as "caption: text" on stderr),
//              timeBeginPeriod and timeEndPeriod (nothing to do: timers here are exact),
//              GetTickCount                                                    system.cpp
// These files are the Win32 surface; what they show goes through one display interface
// (display/display.h) to the back ends under it. The surface's state is one record of small
// records, `layer` (layer_state.h).
//
// Error convention: as Win32's. Calls that can fail return 0, FALSE or a null handle; nothing is
// printed except by MessageBoxA. A call outside the subset's range (a second window that paints, a scaled
// StretchDIBits, a timer callback) fails the same way instead of doing something else.
//
// The program's entry point is WinMain, called by the layer's main.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// --- Basic types ------------------------------------------------------------------------------
typedef int BOOL;
typedef char CHAR;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t UINT_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef size_t SIZE_T;
typedef UINT MMRESULT;

#define TRUE 1
#define FALSE 0
#define WINAPI
#define CALLBACK

// Handles are pointers to the layer's own records; the host only passes them back.
struct WinapiInstance;
struct WinapiWindow;
struct WinapiDc;
struct WinapiIcon;
struct WinapiCursor;
struct WinapiGdiObject;
struct WinapiMonitor;
typedef WinapiInstance* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef WinapiWindow* HWND;
typedef WinapiDc* HDC;
typedef WinapiIcon* HICON;
typedef WinapiCursor* HCURSOR;
typedef WinapiGdiObject* HGDIOBJ;
typedef WinapiGdiObject* HBRUSH;
typedef void* HMENU;  // CreateWindowExA's: the layer's windows have no menus
typedef WinapiMonitor* HMONITOR;
typedef void* HGLOBAL;
typedef unsigned short ATOM;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
struct RECT;
typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR, HDC, RECT*, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// --- Records ----------------------------------------------------------------------------------
struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;   // exclusive
    LONG bottom;  // exclusive
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // TRUE when the background still needs erasing (WM_ERASEBKGND returned 0)
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

#define CCHDEVICENAME 32
// With cbSize of its own size: the monitor's device name too, on Linux the display's name for
// it ("HEADLESS-2", "DUMMY1"), or one made of its place and size where the display gives none.
struct MONITORINFOEXA : MONITORINFO {
    CHAR szDevice[CCHDEVICENAME];
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// --- Constants --------------------------------------------------------------------------------
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_KEYDOWN 0x0100
#define WM_SYSKEYDOWN 0x0104
#define WM_TIMER 0x0113
#define WM_SIZE 0x0005
#define WM_ACTIVATEAPP 0x001C
#define WM_DISPLAYCHANGE 0x007E
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_RBUTTONDOWN 0x0204
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040
#define XBUTTON1 0x0001
#define XBUTTON2 0x0002

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_EX_TOPMOST 0x00000008u
#define MONITORINFOF_PRIMARY 0x00000001u
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4  // covers never take the keyboard: shown as SW_SHOWNORMAL
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define GMEM_FIXED 0x0000
#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define SRCCOPY 0x00CC0020u
#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONMASK 0x000000F0u
#define IDOK 1
#define TIMERR_NOERROR 0
#define ERROR_SUCCESS 0
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_NOT_SUPPORTED 50
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u

#define LOWORD(l) (static_cast<WORD>(static_cast<uintptr_t>(l) & 0xFFFF))
#define GetRValue(rgb) (static_cast<BYTE>((rgb)&0xFF))
#define GetGValue(rgb) (static_cast<BYTE>(((rgb) >> 8) & 0xFF))
#define GetBValue(rgb) (static_cast<BYTE>(((rgb) >> 16) & 0xFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF))
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)))
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// --- Functions --------------------------------------------------------------------------------
// The program's entry point, defined by the program and called by the layer's main.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

// Messages. GetMessageA ignores its filters (the host passes none) and blocks, asleep, until a
// message is due, handing them out in Win32's order: posted messages, the quit message, input,
// WM_PAINT while an invalid area exists, then WM_TIMER for a due timer. Returns 0 for WM_QUIT.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);  // no character messages are made: returns FALSE
LRESULT DispatchMessageA(const MSG* msg);
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Windows.
ATOM RegisterClassA(const WNDCLASSA* wndClass);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int showCmd);
BOOL UpdateWindow(HWND hwnd);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

// A window that is not the layer's own is an X window, its handle the window's id: the preview
// draws into such a window (XScreenSaver's, or one named with --window-id). For it CreateWindowExA
// takes WS_CHILD with the X window as parent, at (0, 0) and the parent's size, and draws into the
// parent itself; GetClientRect asks the X server about it.
BOOL GetClientRect(HWND hwnd, RECT* rect);
// The desktop's window: the X display's root window, as such a handle. Null, with the last error
// saying why, when there is no X display.
HWND GetDesktopWindow();
// The desktop's background, below every other window: its children are wallpapers.
HWND GetShellWindow();

// Timers: intervals below 10 ms are raised to 10 ms; SetTimer with a live id restarts it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerFunc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Painting.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Resources.
HICON LoadIconA(HINSTANCE instance, LPCSTR iconName);
HCURSOR CreateCursor(HINSTANCE instance, int xHotSpot, int yHotSpot, int width, int height, const void* andPlane,
                     const void* xorPlane);
BOOL DestroyCursor(HCURSOR cursor);
HBRUSH CreateSolidBrush(COLORREF color);
BOOL DeleteObject(HGDIOBJ object);

// System.
int GetSystemMetrics(int index);
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The program file's path (null module: the program).
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// Where the pointer is on the screen; FALSE where the video driver cannot say (on Wayland, until
// the pointer has been over the window).
BOOL GetCursorPos(POINT* point);
// The monitors as the display reports them, the primary first (the first kMaxMonitors).
BOOL EnumDisplayMonitors(HDC hdc, const RECT* clip, MONITORENUMPROC callback, LPARAM data);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL memory);
int MessageBoxA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type);

// The last error of this thread, as Win32 keeps it: set by the calls that fail (here only
// CreateWindowExA sets it) and by SetLastError.
DWORD GetLastError();
void SetLastError(DWORD error);

// With FORMAT_MESSAGE_FROM_SYSTEM (and FORMAT_MESSAGE_IGNORE_INSERTS), writes the system's words
// for `messageId` into buffer; returns their length, or 0 when there are none. For the last
// error they say what failed, in more words than the code alone (the display's format, the size
// of the window image). Other flags, a source or arguments are not part of the subset: 0.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);

// Timer resolution. Windows rounds window timers to its scheduler tick unless a finer period is
// asked for; here timers already keep to the millisecond, so both calls succeed and do nothing.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Milliseconds since an arbitrary start (the layer's: the process's clock), wrapping as Windows'.
DWORD GetTickCount();
