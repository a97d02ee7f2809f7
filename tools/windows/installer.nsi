; The setup program of 禾账 Ridi 助手: a per-user install (no administrator), Simplified-Chinese
; pages, shortcuts, an entry under "Apps" for removal, and an uninstaller that removes exactly
; what was installed. Built by tools/windows/make-installer.sh, which passes:
;   VERSION       the product version, e.g. 1.0.3+4
;   VERSION_QUAD  the same as four numbers for the version block, e.g. 1.0.3.4
;   FILES         a generated include with the macros HEZHANG_INSTALL_FILES and
;                 HEZHANG_REMOVE_FILES (every file of the package, named one by one)
;   ICON          the program's icon
;   OUTFILE       where the setup program goes
;
; Silent use: setup.exe /S [/D=FOLDER] installs; "uninstall.exe /S" removes. With the assistant
; running, a silent install or removal changes nothing and ends with exit code 2.

Unicode true
; The file is named …-setup.exe on purpose; its manifest (asInvoker) keeps Windows from treating
; the name as a request for elevation.
!pragma warning disable 9000
; Wine and 64-bit Windows both run the 64-bit stub; the program itself is 64-bit only.
Target amd64-unicode
!ifdef FAST_COMPRESSION
    SetCompressor zlib ; setup programs the tests build on the fly
!else
    SetCompressor /SOLID lzma
!endif
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS all
; A file that cannot be written (locked by a running program) stops the install instead of
; leaving a half-updated folder behind.
AllowSkipFiles off

!define PRODUCT "禾账 Ridi 助手"
!define PUBLISHER "Corvanta"
!define EXE "hezhang_auto_assistant.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvanta.HezhangAutoAssistant"
!define SHORTCUT "${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "运行 ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION LaunchAssistant
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "© 2026 ${PUBLISHER}. All rights reserved."
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "OriginalFilename" "hezhang_auto_assistant-${VERSION}-setup.exe"

; A running copy holds its files open. It is found like the program finds itself: a top-level
; window titled exactly "禾账 Ridi 助手", of any class. The user is asked to close it; silent
; mode gives up. Leaves 1 on the stack when no copy runs (any more), else 0.
!macro DEFINE_RUNNING_COPY_CLOSED prefix
Function ${prefix}RunningCopyClosed
    ${Do}
        FindWindow $0 "" "${PRODUCT}"
        ${If} $0 = 0
            Push 1
            Return
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "${PRODUCT}正在运行。请先关闭它，然后点“重试”。" /SD IDCANCEL IDRETRY again
        Push 0
        Return
        again:
    ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_RUNNING_COPY_CLOSED ""
!insertmacro DEFINE_RUNNING_COPY_CLOSED "un."

; Nothing changed: exit code 2 (as for any setup the script stops).
!macro STOP_IF_RUNNING prefix how
    Call ${prefix}RunningCopyClosed
    Pop $0
    ${If} $0 = 0
        SetErrorLevel 2
        ${how}
    ${EndIf}
!macroend

; The adb server started from a folder keeps its adb.exe open: ask it to end and give it a moment
; to let go of the file. Bounded: a server that does not answer is not waited for.
!macro DEFINE_STOP_ADB_SERVER prefix
Function ${prefix}StopAdbServer
    Exch $0 ; the install folder
    ${If} ${FileExists} "$0\platform-tools\adb.exe"
        DetailPrint "停止 $0\platform-tools\adb.exe 的服务"
        nsExec::Exec /TIMEOUT=10000 '"$0\platform-tools\adb.exe" kill-server'
        Pop $1
        Sleep 500
    ${EndIf}
    Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_STOP_ADB_SERVER ""
!insertmacro DEFINE_STOP_ADB_SERVER "un."

Function .onInit
    SetShellVarContext current
    !insertmacro STOP_IF_RUNNING "" Abort
FunctionEnd

Function un.onInit
    SetShellVarContext current
    !insertmacro STOP_IF_RUNNING "un." Abort
FunctionEnd

; An earlier install is removed by its own uninstaller, which knows its own file list; it runs in
; place (_?=) so that this setup waits for it. Only a folder that holds the program as well: an
; uninstall.exe of something else in a folder the user picked is never run.
Function RemoveEarlierInstall
    Exch $0 ; a folder that may hold an earlier install
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
    ${AndIf} ${FileExists} "$0\${EXE}"
        DetailPrint "移除旧版本：$0"
        ClearErrors
        ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $1
        ${If} ${Errors}
        ${OrIf} $1 <> 0
            MessageBox MB_OK|MB_ICONSTOP "无法移除旧版本（$0）。" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        Delete "$0\${UNINSTALLER}"
        RMDir "$0"
    ${EndIf}
    Pop $0
FunctionEnd

Function LaunchAssistant
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\${EXE}"'
FunctionEnd

Section "-${PRODUCT}" SecMain
    !insertmacro STOP_IF_RUNNING "" Quit

    ReadRegStr $R0 HKCU "${UNINST_KEY}" "InstallLocation"
    ${If} $R0 != ""
        Push $R0
        Call StopAdbServer
    ${EndIf}
    ${If} $R0 != $INSTDIR
        Push $INSTDIR
        Call StopAdbServer
    ${EndIf}
    Push $R0
    Call RemoveEarlierInstall
    ${If} $R0 != $INSTDIR
        Push $INSTDIR
        Call RemoveEarlierInstall
    ${EndIf}

    !insertmacro HEZHANG_INSTALL_FILES
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; Shortcuts start in the install folder.
    SetOutPath "$INSTDIR"
    CreateShortCut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
    CreateShortCut "$DESKTOP\${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

    WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
    SectionGetSize ${SecMain} $0 ; KiB, as the entry expects
    WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

; Removes the files this version installed, one by one, and the folders they were in when they
; are empty: whatever else the user keeps in the folder stays.
Section "Uninstall"
    Push $INSTDIR
    Call un.StopAdbServer

    !insertmacro HEZHANG_REMOVE_FILES
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${SHORTCUT}"
    Delete "$DESKTOP\${SHORTCUT}"
    DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
