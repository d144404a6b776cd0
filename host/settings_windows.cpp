// settings_windows.cpp - the setting on Windows: a DWORD in the user's registry, and the dialog
// that changes it.
#include "host/settings.h"
#include "host/platform_pieces.h"

#include <commctrl.h>  // after <windows.h>, which settings.h brings

#include <cstdio>

#include "host/settings_dialog.h"

namespace {

const char kKey[] = "Software\\pavo";
const char kValue[] = "FrameInterval";

// What the dialog shows when OK is pressed: a modal dialog on the one thread, so one value.
int32_t chosenIntervalMs = kDefaultFrameIntervalMs;

int32_t TrackbarValue(HWND dialog) {
    return static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_INTERVAL, TBM_GETPOS, 0, 0));
}

void ShowValue(HWND dialog, int32_t intervalMs) {
    char text[24];
    std::snprintf(text, sizeof text, "%d ms", static_cast<int>(intervalMs));
    SetDlgItemTextA(dialog, IDC_INTERVAL_VALUE, text);
}

void SetTrackbar(HWND dialog, int32_t intervalMs) {
    SendDlgItemMessageA(dialog, IDC_INTERVAL, TBM_SETPOS, TRUE, intervalMs);
    ShowValue(dialog, intervalMs);
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const HWND trackbar = GetDlgItem(dialog, IDC_INTERVAL);
            SendMessageA(trackbar, TBM_SETRANGEMIN, FALSE, 0);
            SendMessageA(trackbar, TBM_SETRANGEMAX, FALSE, kMaxFrameIntervalMs);
            SendMessageA(trackbar, TBM_SETLINESIZE, 0, 1);   // arrow keys: a millisecond
            SendMessageA(trackbar, TBM_SETPAGESIZE, 0, 10);  // Page Up and Page Down: ten
            SendMessageA(trackbar, TBM_SETTICFREQ, 100, 0);
            SetTrackbar(dialog, static_cast<int32_t>(lParam));
            return TRUE;  // the keyboard focus goes to the first control: the trackbar
        }
        case WM_HSCROLL:
            ShowValue(dialog, TrackbarValue(dialog));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_DEFAULTS:
                    SetTrackbar(dialog, kDefaultFrameIntervalMs);
                    return TRUE;
                case IDOK:
                    chosenIntervalMs = TrackbarValue(dialog);
                    EndDialog(dialog, IDOK);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

void ShowFailure(HWND owner, const char* what) {
    char text[320];
    char reason[256] = "";
    const DWORD error = GetLastError();
    if (error != 0) {
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                       sizeof reason, nullptr);
    }
    std::snprintf(text, sizeof text, "%s%s%s", what, reason[0] != '\0' ? ": " : "", reason);
    MessageBoxA(owner, text, "pavo", MB_OK | MB_ICONERROR);
}

}  // namespace

int32_t ReadFrameIntervalSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return StoredFrameInterval(false, 0, 0, 0);
    }
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // A value longer than a DWORD does not fit and reads as not present.
    const LONG status = RegQueryValueExA(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return StoredFrameInterval(status == ERROR_SUCCESS, type, size, value);
}

bool WriteFrameIntervalSetting(int32_t intervalMs) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const DWORD value = static_cast<DWORD>(intervalMs);
        status = RegSetValueExA(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    SetLastError(static_cast<DWORD>(status));
    return status == ERROR_SUCCESS;
}

int ShowSettingsDialog(HWND owner) {
    // The settings window passes its handle; anything else (a stale or made-up number) would
    // leave the dialog unshown, so it then stands on its own.
    if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    SetLastError(0);
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS), owner,
                                           SettingsProc, ReadFrameIntervalSetting());
    if (result == -1 || result == 0) {
        ShowFailure(owner, "cannot show the settings");
        return 1;
    }
    if (result == IDOK && !WriteFrameIntervalSetting(chosenIntervalMs)) {
        ShowFailure(owner, "cannot store the setting");
        return 1;
    }
    return 0;
}
