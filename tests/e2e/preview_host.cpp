// preview_host.cpp - stands in for the Windows screensaver settings, whose small monitor picture
// is the window a screensaver's preview is a child of.
//
//   pavo_preview_host SCREENSAVER WIDTH HEIGHT [abandon]
//
// Makes a window whose client area is WIDTH x HEIGHT, starts "SCREENSAVER /p HWND" on it, waits
// for the preview's child window, and prints what it found, one line each (with `abandon` it
// ends instead, once the child is there, without destroying its window, as a settings program
// that crashes would; whether the preview ends then is for the caller to see):
//   child WxH visible|hidden covers|short   the child of class PavoClass, against the client area
//   exit N                                  the screensaver's status once the window is destroyed
// or "no child" / "no exit" when those never come. Exit status 0 when all of it was as the
// protocol wants it, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Handles messages for `ms` milliseconds, so that this window answers while it waits.
void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool abandon = argc == 5 && std::string(argv[4]) == "abandon";
    if (argc != 4 && !abandon) {
        std::fprintf(stderr, "usage: pavo_preview_host SCREENSAVER WIDTH HEIGHT [abandon]\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "PreviewHost";
    RegisterClassA(&windowClass);
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND parent =
        CreateWindowExA(0, "PreviewHost", "preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (parent == nullptr) return 1;
    Pump(200);

    std::string command = std::string("\"") + argv[1] + "\" /p " + std::to_string(reinterpret_cast<uintptr_t>(parent));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("cannot start %s\n", command.c_str());
        return 1;
    }
    bool ok = true;
    HWND child = nullptr;
    for (int i = 0; i < 300 && child == nullptr; ++i) {
        Pump(50);
        child = FindWindowExA(parent, nullptr, "PavoClass", nullptr);
    }
    if (child == nullptr) {
        std::printf("no child\n");
        ok = false;
    } else {
        Pump(500);  // let it paint a while
        RECT client = {}, inner = {};
        GetClientRect(parent, &client);
        GetClientRect(child, &inner);
        POINT origin = {0, 0};
        MapWindowPoints(child, parent, &origin, 1);
        const bool covers =
            origin.x == 0 && origin.y == 0 && inner.right == client.right && inner.bottom == client.bottom;
        const bool visible = IsWindowVisible(child) != FALSE;
        std::printf("child %ldx%ld %s %s\n", inner.right, inner.bottom, visible ? "visible" : "hidden",
                    covers ? "covers" : "short");
        ok = ok && covers && visible;
    }
    std::fflush(stdout);
    if (abandon) ExitProcess(ok ? 0 : 1);  // the window goes with the process, undestroyed
    DestroyWindow(parent);
    DWORD status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        Pump(50);
        ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    }
    if (!ended) {
        std::printf("no exit\n");
        TerminateProcess(process.hProcess, 9);
        ok = false;
    } else {
        GetExitCodeProcess(process.hProcess, &status);
        std::printf("exit %lu\n", status);
        ok = ok && status == 0;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ok ? 0 : 1;
}
