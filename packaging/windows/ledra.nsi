; The Windows installer (64-bit, for Debian's NSIS). scripts/package.sh runs
;   makensis -DVERSION=x.y.z -DEXE=ledra.exe -DICON=icon.ico -DLICENSE=LICENSE -DOUTFILE=Ledra-x.y.z-Setup.exe ledra.nsi
; It puts ledra.exe under Program Files with a Start-menu shortcut and an
; uninstaller that Apps & features lists; installing again (a newer version)
; replaces the program in place. The user's settings and log, in
; %APPDATA%\Ledra Launchpad Mini MK3, are the program's: neither installing
; nor uninstalling touches them.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Ledra"
!define PUBLISHER "The Ledra developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ledra"
; The program runs once per machine and is known by its main window's title.
!define WINDOW_TITLE "Ledra: Launchpad Mini MK3"
; How long a silent run waits for a running Ledra to be closed, in seconds;
; /WAIT=<seconds> on the command line sets it.
!define SILENT_WAIT_SECONDS 30
Var WaitSteps

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\ledra.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Ledra"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A running Ledra holds ledra.exe open, and Windows replaces or removes no
; file in use: nothing is touched until it has been closed. Interactively
; the user is asked to close it; a silent run waits a while for that and
; otherwise gives up with exit code 2, the program left as it was.
!macro WAIT_FOR_LEDRA_TO_CLOSE UN
Function ${UN}WaitForLedraToClose
  StrCpy $R0 0
  ${Do}
    FindWindow $R1 "" "${WINDOW_TITLE}"
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\ledra.exe"
      FileOpen $R2 "$INSTDIR\ledra.exe" a
      ${IfNot} ${Errors}
        FileClose $R2
      ${EndIf}
    ${EndIf}
    ${If} $R1 == 0
    ${AndIfNot} ${Errors}
      ${ExitDo}
    ${EndIf}
    ${If} ${Silent}
      ${If} $R0 >= $WaitSteps
        SetErrorLevel 2
        Quit
      ${EndIf}
      IntOp $R0 $R0 + 1
      Sleep 500
    ${Else}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Ledra is running.$\r$\n$\r$\nClose Ledra, then choose Retry." IDRETRY retry
      SetErrorLevel 2
      Quit
      retry:
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro WAIT_FOR_LEDRA_TO_CLOSE ""
!insertmacro WAIT_FOR_LEDRA_TO_CLOSE "un."

!macro READ_WAIT_OPTION
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/WAIT=" $R1
  ${If} ${Errors}
    StrCpy $R1 ${SILENT_WAIT_SECONDS}
  ${EndIf}
  IntOp $WaitSteps $R1 * 2
!macroend

Function .onInit
  SetShellVarContext all
  SetRegView 64
  !insertmacro READ_WAIT_OPTION
FunctionEnd

Section "Ledra"
  Call WaitForLedraToClose
  SetOutPath "$INSTDIR"

  ; The new program goes in beside the old one and takes its name only once
  ; the old one is gone, so an install that fails leaves a whole program.
  File "/oname=ledra.exe.new" "${EXE}"
  Delete "$INSTDIR\ledra.exe"
  ${If} ${FileExists} "$INSTDIR\ledra.exe"
    Delete "$INSTDIR\ledra.exe.new"
    MessageBox MB_OK|MB_ICONSTOP "Ledra could not be replaced: it is in use." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Rename "$INSTDIR\ledra.exe.new" "$INSTDIR\ledra.exe"
  File "/oname=LICENSE.txt" "${LICENSE}"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\ledra.exe" "" "$INSTDIR\ledra.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ledra.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
  !insertmacro READ_WAIT_OPTION
FunctionEnd

Section "Uninstall"
  Call un.WaitForLedraToClose

  Delete "$INSTDIR\ledra.exe"
  ${If} ${FileExists} "$INSTDIR\ledra.exe"
    MessageBox MB_OK|MB_ICONSTOP "Ledra could not be removed: it is in use." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Delete "$INSTDIR\ledra.exe.new"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
