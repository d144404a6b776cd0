; uninstall.nsh - what the uninstaller takes away besides the files it installed: pavo.scr in the
; system folder, the user's setting, and pavo as the chosen screensaver, but only when it is the
; one chosen (Windows would otherwise keep a screensaver that no longer exists).
ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
StrCmp $0 "" pavo_screensaver_kept
; The screensaver settings may store the short form of the path.
GetFullPathName /SHORT $1 "$SYSDIR\pavo.scr"
StrCmp $0 "$SYSDIR\pavo.scr" pavo_screensaver_cleared
StrCmp $0 $1 pavo_screensaver_cleared pavo_screensaver_kept
pavo_screensaver_cleared:
  DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
pavo_screensaver_kept:
DeleteRegKey HKCU "Software\pavo"
Delete "$SYSDIR\pavo.scr"
