#!/usr/bin/env bash
# Checks what tools/windows/build.sh ships besides the folder: the version blocks of the engine,
# the application library and the setup program, the licence notices, the zip's one top-level
# folder; then, under Wine in a fresh private prefix on a private display: a silent install over
# an older version, the shortcuts and the entry for removal, the installed program's window, a
# running copy blocking a silent install and removal, and a silent removal that leaves nothing
# (also from a folder given with /D=, where a file of the user's stays).
#
# One line per check (PASS, FAIL or SKIP with the reason) and a summary. Exit status 1 when a
# check failed. Every process started is ended by its id; the prefix and display go at the end.
set -uo pipefail
cd "$(dirname "$0")/../.."
run_started=$(date +%s)

# shellcheck source=tools/windows/wine-session.sh
source tools/windows/wine-session.sh
# shellcheck source=tools/windows/check-report.sh
source tools/windows/check-report.sh
# Chinese folder names pass through Wine's command line as UTF-8; no menu entries for the links.
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

version=1.0.3+4
product="禾账 Ridi 助手"
setup=$root/build/windows/hezhang_auto_assistant-$version-setup.exe
zip=$root/build/windows/hezhang_auto_assistant-$version-windows-x64.zip
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvanta.HezhangAutoAssistant'


# ---- without Wine -------------------------------------------------------------------------------
version_strings() { wrestool -x --raw --type=16 "$1" | tools/windows/version-info.py | sed 's|^[^/]*/||'; }

# The engine and the application library carry the program's version block, naming themselves.
check_version_blocks() {
    [ -f "$setup" ] || fail "no setup program: run tools/windows/build.sh" || return
    local file name strings want
    for file in libhezhang_engine.dll data/app.so; do
        name=${file##*/}
        strings=$(version_strings "$pkg/$file")
        for want in FileVersion=$version ProductVersion=$version "ProductName=$product" \
                    "FileDescription=$product" CompanyName=Corvanta "OriginalFilename=$name" \
                    "InternalName=${name%.*}"; do
            grep -qxF -- "$want" <<<"$strings" ||
                fail "$file lacks '$want' (has: $(tr '\n' ' ' <<<"$strings"))" || return
        done
        grep -q '^LegalCopyright=.' <<<"$strings" || fail "$file has no legal notice" || return
    done
    strings=$(version_strings "$setup")
    for want in ProductVersion=$version FileVersion=$version "ProductName=$product" \
                CompanyName=Corvanta; do
        grep -qxF -- "$want" <<<"$strings" ||
            fail "the setup program lacks '$want' (has: $(tr '\n' ' ' <<<"$strings"))" || return
    done
    local icons
    icons=$(wrestool -l --type=14 "$setup" | wc -l)
    [ "$icons" -ge 1 ] || fail "the setup program has no icon"
}

# Each shipped component has its notice, with the licence text and the way to its source.
check_licence_notices() {
    [ -f "$pkg/THIRD-PARTY-NOTICES.txt" ] || fail "no THIRD-PARTY-NOTICES.txt" || return
    local entry file marker
    for entry in "Qt.txt|GNU LESSER GENERAL PUBLIC LICENSE" "Qt.txt|Version 3, 29 June 2007" \
                 "Qt.txt|apt-get source qt6-base=" "Qt.txt|no-direct2d.diff" \
                 "Qt.txt|no-dynamicgl.diff" "Qt.txt|wintab.h" \
                 "MinGW-w64-runtime.txt|GCC RUNTIME LIBRARY EXCEPTION" \
                 "MinGW-w64-runtime.txt|winpthreads" "adb.txt|Apache License" \
                 "adb.txt|NOTICE" "adb.txt|The Android Open Source Project" \
                 "libqrencode.txt|GNU LESSER GENERAL PUBLIC LICENSE" \
                 "libqrencode.txt|Version 2.1, February 1999" \
                 "libqrencode.txt|apt-get source qrencode=" "libqrencode.txt|Kentaro Fukuchi"; do
        file=${entry%%|*}
        marker=${entry#*|}
        grep -qF -- "$marker" "$pkg/LICENSES/$file" 2>/dev/null ||
            fail "LICENSES/$file lacks '$marker'" || return
        grep -qF "LICENSES\\$file" "$pkg/THIRD-PARTY-NOTICES.txt" ||
            fail "THIRD-PARTY-NOTICES.txt does not point at LICENSES\\$file" || return
    done
}

# "Extract here" gives one folder, the package, with names flagged as UTF-8.
check_zip_has_one_folder() {
    [ -f "$zip" ] || fail "no zip" || return
    local result
    result=$(python3 - "$zip" "$pkg" "$product" <<'EOF'
import os, sys, zipfile
path, pkg, top = sys.argv[1:]
names = zipfile.ZipFile(path).infolist()
outside = [i.filename for i in names if not i.filename.startswith(top + "/")]
unflagged = [i.filename for i in names if not i.flag_bits & 0x800]
files = sorted(i.filename[len(top) + 1:] for i in names if not i.is_dir())
shipped = sorted(os.path.relpath(os.path.join(d, f), pkg) for d, _, fs in os.walk(pkg) for f in fs)
if outside: print("outside the folder:", outside[:5])
elif unflagged: print("names not flagged as UTF-8:", unflagged[:5])
elif files != shipped: print("zip and package differ:", sorted(set(files) ^ set(shipped))[:5])
else: print("ok")
EOF
)
    expect_eq "zip" "$result" ok
}

check version_blocks check_version_blocks
check licence_notices check_licence_notices
check zip_has_one_folder check_zip_has_one_folder

# ---- Wine ------------------------------------------------------------------------------------------
wine_checks=(older_version_replaced_silently entry_shortcuts_and_files installed_program_runs
             silent_uninstall_leaves_nothing install_into_folder_from_d_option
             running_copy_blocks_silent_changes uninstall_keeps_users_files)
wine_ok=1
why_not=
if ! command -v wine >/dev/null; then
    wine_ok=0; why_not="wine is not installed"
elif ! command -v makensis >/dev/null; then
    wine_ok=0; why_not="makensis is missing (nsis)"
elif [ ! -f "$setup" ] || [ ! -f "$kit/wintool.exe" ]; then
    wine_ok=0; why_not="no setup program or test kit: run tools/windows/build.sh"
elif ! start_display; then
    wine_ok=0; why_not="no free X display for Xvfb"
elif ! make_prefix; then
    wine_ok=0; why_not="wine cannot start (wineboot failed)"
fi
if [ "$wine_ok" = 0 ]; then
    say "SKIPPED ${#wine_checks[@]} installer checks under Wine (not passed): $why_not"
    skipped=$((skipped + ${#wine_checks[@]}))
    say "$passed passed, $failed failed, $skipped skipped in $(($(date +%s) - run_started)) s"
    [ "$failed" = 0 ]
    exit
fi
session_tools

unix_of() { # a Windows path as the Unix path below drive_c (not through dosdevices/)
    local p
    p=$(wine winepath -u "$1" 2>/dev/null | tr -d '\r')
    [ -n "$p" ] && realpath -m "$p"
}
local_app_data=$(unix_of "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")
default_dir=$local_app_data/Programs/$product
users=$(realpath -m "$WINEPREFIX/drive_c/users")
adb_log=$work/adb-calls.log
export FAKE_ADB_LOG
FAKE_ADB_LOG=$(winpath "$adb_log")

# The entry for removal as "name=value" lines (strings unescaped, DWORDs as 0x…), read through a
# .reg export: Wine's reg.exe prints Chinese text as "??".
entry_values() {
    rm -f "$work/entry.reg"
    wine regedit /E "$(winpath "$work/entry.reg")" "${key/HKCU/HKEY_CURRENT_USER}" \
        >>"$work/wine.log" 2>&1
    [ -f "$work/entry.reg" ] || return 0
    python3 - "$work/entry.reg" <<'EOF'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16")
for line in text.splitlines():
    m = re.match(r'^"([^"]+)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))$', line)
    if m:
        value = re.sub(r"\\(.)", r"\1", m.group(2)) if m.group(2) is not None else "0x" + m.group(3)
        print(m.group(1) + "=" + value)
EOF
}
reg_value() { entry_values | sed -n "s/^$1=//p"; }
entry_present() { [ -n "$(entry_values)" ]; }
# Wine links Desktop (and Documents, Music, …) to $HOME: look at the real files, once each.
shortcuts() { # the links named after the product, wherever they are
    find "$users" "$HOME" -name "$product.lnk" 2>/dev/null | LC_ALL=C sort
}
tree() { (cd "$1" && find . -type f | LC_ALL=C sort); }
run_setup() { # EXE ARGS...: runs a setup program to its end; prints its exit code
    local exe=$1
    shift
    timeout 300 wine "$exe" "$@" >>"$work/wine.log" 2>&1
    echo $?
}
# An NSIS uninstaller hands over to a copy of itself and returns: wait for the prefix to settle.
run_uninstall_command() { # "PATH" ARGS, as in the entry for removal
    local command=$1 exe args
    [[ $command == \"* ]] || { echo "not a quoted command: $command" >>"$work/wine.log"; return 1; }
    exe=${command:1}
    exe=${exe%%\"*}
    args=${command:$((${#exe} + 2))}
    # shellcheck disable=SC2086 # the arguments after the quoted path
    timeout 300 wine "$exe" $args >>"$work/wine.log" 2>&1
    timeout 120 wineserver -w
}

# An older version with a file the current one no longer has: the current setup removes it and
# stops the older install's adb server first.
check_older_version_replaced_silently() {
    local old=$work/old-package
    mkdir -p "$old"
    cp "$pkg/hezhang_auto_assistant.exe" "$old/"
    cp -r "$pkg/platform-tools" "$old/"
    echo "only in the older version" >"$old/old-only.txt"
    HEZHANG_NSIS_FAST=1 tools/windows/make-installer.sh "$old" 1.0.2+1 "$work/old-setup.exe" \
        >>"$work/wine.log" 2>&1 ||
        fail "could not build the older setup program" || return
    expect_eq "exit code of the older setup" "$(run_setup "$work/old-setup.exe" /S)" 0 || return
    [ -f "$default_dir/old-only.txt" ] || fail "the older version is not in $default_dir" || return
    expect_eq "DisplayVersion of the older version" "$(reg_value DisplayVersion)" 1.0.2+1 || return
    : >"$adb_log"
    expect_eq "exit code of the setup" "$(run_setup "$setup" /S)" 0 || return
    [ ! -e "$default_dir/old-only.txt" ] || fail "the older version's file is still there" || return
    expect_eq "DisplayVersion" "$(reg_value DisplayVersion)" "$version" || return
    grep -q '^\["kill-server"\]' "$adb_log" || fail "no adb kill-server before replacing the files"
}

check_entry_shortcuts_and_files() {
    expect_eq "installed files" "$(tree "$default_dir")" \
        "$( (tree "$pkg"; echo ./uninstall.exe) | LC_ALL=C sort)" || return
    local win_dir
    win_dir=$(reg_value InstallLocation)
    expect_eq "InstallLocation" "$(unix_of "$win_dir")" "$default_dir" || return
    expect_eq "DisplayName" "$(reg_value DisplayName)" "$product" || return
    expect_eq "Publisher" "$(reg_value Publisher)" Corvanta || return
    expect_eq "DisplayIcon" "$(reg_value DisplayIcon)" "$win_dir\\hezhang_auto_assistant.exe,0" ||
        return
    expect_eq "UninstallString" "$(reg_value UninstallString)" "\"$win_dir\\uninstall.exe\"" || return
    expect_eq "QuietUninstallString" "$(reg_value QuietUninstallString)" \
        "\"$win_dir\\uninstall.exe\" /S" || return
    local size shipped_kib
    size=$(reg_value EstimatedSize)
    shipped_kib=$(du -sk "$pkg" | cut -f1)
    [[ $size == 0x* ]] && [ $((size)) -gt $((shipped_kib / 2)) ] ||
        fail "EstimatedSize '$size' does not fit a package of $shipped_kib KiB" || return
    local links user_dir=${local_app_data%/AppData/Local}
    links=$(shortcuts)
    [ "$(wc -l <<<"$links")" = 2 ] &&
        [ -f "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$product.lnk" ] &&
        [ -f "$user_dir/Desktop/$product.lnk" ] ||
        fail "expected a Start-menu and a desktop shortcut, found: $(tr '\n' ' ' <<<"$links")" || return
    local link
    while IFS= read -r link; do
        python3 - "$link" <<'EOF' || fail "$link does not point at the program" || return
import sys
data = open(sys.argv[1], "rb").read()
name = "hezhang_auto_assistant.exe"
sys.exit(0 if name.encode("utf-16-le") in data or name.encode() in data else 1)
EOF
    done <<<"$links"
}

check_installed_program_runs() {
    start_host installed "$default_dir"
    local shown
    shown=$(tool wait-visible 40000)
    [[ $shown == hwnd* ]] || fail "the installed program showed no window ($shown)" || return
    tool close >/dev/null
    expect_eq "exit code after closing" "$(wait_exit installed 20)" 0
}

check_silent_uninstall_leaves_nothing() {
    : >"$adb_log"
    run_uninstall_command "$(reg_value QuietUninstallString)"
    [ ! -e "$default_dir" ] || fail "left in the install folder: $(tree "$default_dir" | head -n 5)" ||
        return
    expect_eq "shortcuts left" "$(shortcuts)" "" || return
    ! entry_present || fail "the entry for removal is still there" || return
    grep -q '^\["kill-server"\]' "$adb_log" || fail "no adb kill-server before removing the files"
}

# Wine quotes an argument with spaces, and NSIS reads /D= and _?= only unquoted: this folder has
# none (a Windows command line may).
d_dir=$users/Public/软件/禾账助手

check_install_into_folder_from_d_option() {
    expect_eq "exit code of the setup with /D=" \
        "$(run_setup "$setup" /S "/D=$(winpath "$d_dir")")" 0 || return
    expect_eq "installed files" "$(tree "$d_dir")" \
        "$( (tree "$pkg"; echo ./uninstall.exe) | LC_ALL=C sort)" || return
    expect_eq "InstallLocation" "$(unix_of "$(reg_value InstallLocation)")" "$d_dir" || return
    [ ! -e "$default_dir" ] || fail "the default folder was used as well"
}

# Found by its window title (as the program finds itself): silent mode gives up with 2, changing
# nothing.
check_running_copy_blocks_silent_changes() {
    [ -f "$d_dir/uninstall.exe" ] || { reason="nothing installed"; return 77; }
    start_bg hold wine "$work/wintool.exe" hold-window 300000 >"$work/hold.out" 2>>"$work/wine.log"
    local status=0
    if wait_for_line "$work/hold.out" holding 30; then
        refused_while_running || status=$?
    else
        fail "the helper window did not appear" || status=$?
    fi
    kill "$(cat "$work/hold.pid")" 2>/dev/null
    wait_exit hold 10 >/dev/null
    timeout 60 wineserver -w
    return "$status"
}
refused_while_running() {
    local before
    before=$(tree "$d_dir")
    expect_eq "silent setup with a running copy" "$(run_setup "$setup" /S "/D=$(winpath "$d_dir")")" 2 ||
        return
    # In place (_?=), the uninstaller's own exit code comes back.
    expect_eq "silent uninstall with a running copy" \
        "$(run_setup "$d_dir/uninstall.exe" /S "_?=$(winpath "$d_dir")")" 2 || return
    expect_eq "files after the refused runs" "$(tree "$d_dir")" "$before" || return
    entry_present || fail "the entry for removal went"
}

# Only what was installed goes: a file and a folder of the user's stay.
check_uninstall_keeps_users_files() {
    [ -f "$d_dir/uninstall.exe" ] || { reason="nothing installed"; return 77; }
    echo "mine" >"$d_dir/notes.txt"
    mkdir -p "$d_dir/data/mine"
    run_uninstall_command "$(reg_value QuietUninstallString)"
    expect_eq "what is left" "$(tree "$d_dir")" "./notes.txt" || return
    [ -d "$d_dir/data/mine" ] || fail "the user's folder in data went" || return
    expect_eq "shortcuts left" "$(shortcuts)" "" || return
    ! entry_present || fail "the entry for removal is still there"
}

for name in "${wine_checks[@]}"; do
    check "$name" "check_$name"
done

say "$passed passed, $failed failed, $skipped skipped in $(($(date +%s) - run_started)) s"
[ "$failed" = 0 ]
