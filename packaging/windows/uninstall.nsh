; uninstall.nsh - what the uninstaller takes away besides the files it installed: pavo.scr in the
; system folder, the user's setting, and pavo as the chosen screensaver, but only when it is one
; of the copies removed here (Windows would otherwise keep a screensaver that no longer exists).
; The choice names the copy it was made from: the system folder's, or the one beside pavo.exe
; when that .scr's own "Install" chose it; either in its long or its short form. StrCmp ignores
; case, as Windows' paths do.
!macro PavoClearChoiceOf FILE
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  StrCmp $0 "" +6
  GetFullPathName /SHORT $1 "${FILE}"
  StrCmp $0 "${FILE}" +3
  StrCmp $0 $1 +2
  Goto +2
  DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
!macroend
!insertmacro PavoClearChoiceOf "$SYSDIR\pavo.scr"
!insertmacro PavoClearChoiceOf "$INSTDIR\pavo.scr"
DeleteRegKey HKCU "Software\pavo"
Delete "$SYSDIR\pavo.scr"
