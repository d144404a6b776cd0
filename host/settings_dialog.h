// settings_dialog.h - the ids of the settings dialog, shared by its resource (pavo.rc) and its
// code (settings_windows.cpp).
#pragma once

#define IDD_SETTINGS 100
#define IDC_INTERVAL 101        // the trackbar: milliseconds between frames
#define IDC_INTERVAL_VALUE 102  // the value as text, updated as the trackbar moves
#define IDC_DEFAULTS 103
