; The Windows installer (./dev package-windows): both programs and what they need into one
; folder, a Start-menu entry, an uninstaller that removes exactly what was installed.
; makensis -DVERSION=... -DSTAGE=... -DFILES=... -DOUTFILE=... -DICON=... installer.nsi
; FILES names an include with the FileList and RemoveList macros, written from the staged tree.
Unicode true
; 64-bit: a 32-bit installer would install into the 32-bit Program Files and registry view.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "${FILES}"

!define APP "Integrador"
; A Start-menu entry is a file name, where "/" is not allowed: U+2215 shows the same.
!define MENU_NAME "Integrador Velmora ∕ Trevanda"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Integrador"

Name "Integrador Velmora / Trevanda"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${APP}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  !insertmacro FileList
  ; The program takes the Velmora folder elsewhere when it finds this beside it: an installed
  ; folder must never be used as one, writable or not.
  FileOpen $0 "$INSTDIR\installed.mark" w
  FileWrite $0 "Integrador ${VERSION}$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${MENU_NAME}.lnk" "$INSTDIR\Integrador.exe" "" "$INSTDIR\Integrador.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Integrador Velmora / Trevanda"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Integrador.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  ; Only the files the installer put there: a folder the user chose may hold more.
  !insertmacro RemoveList
  Delete "$INSTDIR\installed.mark"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${MENU_NAME}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
