#!/usr/bin/env bash
# Builds the Debian package (tools/package-deb.sh: release build, lintian, desktop-file-validate),
# installs it with apt-get, starts the installed program on a private X display, then purges the
# package and checks that none of its files is left. Needs root (CI runs as root) or sudo;
# without either the install checks are reported as skipped.
#
# The program runs with a private HOME, TMPDIR (its single-instance socket) and adb server port;
# the display, the program and the adb server it started are ended by their process ids.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$(date +%s)

name=hezhang-auto-assistant
title="禾账 Ridi 助手"
private=/usr/lib/$name
passed=0
failed=0
skipped=0

say() { echo "deb-tests: $*"; }

# shellcheck source=tools/virtual-display.sh
source tools/virtual-display.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/hezhang-deb.XXXXXX")
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    stop_adb_server
    stop_virtual_display
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null && sudo_cmd=(sudo -n)
can_install=1
[ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null && can_install=0

reason=
check() { # NAME FUNCTION
    reason=
    local t0=$(date +%s) status
    "$2"
    status=$?
    case $status in
        0) passed=$((passed + 1)); echo "PASS $1 ($(($(date +%s) - t0)) s)" ;;
        77) skipped=$((skipped + 1)); echo "SKIP $1: $reason" ;;
        *) failed=$((failed + 1)); echo "FAIL $1 ($(($(date +%s) - t0)) s): $reason" ;;
    esac
}
fail() { reason=$*; return 1; }

deb=
check_builds_and_passes_lintian() {
    tools/package-deb.sh >"$work/package.log" 2>&1 ||
        fail "tools/package-deb.sh failed: $(tail -n 20 "$work/package.log")" || return
    sed 's/^/    /' "$work/package.log" | grep -E 'package-deb:|lintian:'
    deb=$(ls "$root"/build/deb/${name}_*_"$(dpkg --print-architecture)".deb 2>/dev/null | head -n1)
    [ -f "$deb" ] || fail "no .deb in build/deb" || return
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    local want
    for want in libqt6widgets6 qt6-qpa-plugins android-sdk-platform-tools-common; do
        grep -q "\b$want\b" <<<"$depends" || fail "Depends lacks $want: $depends" || return
    done
    dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb cannot list $deb" || return
    grep -q "\./usr/share/doc/$name/copyright$" "$work/contents" || fail "no copyright file"
}

apt_get() {
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"
}

check_installs_with_apt() {
    [ "$can_install" = 1 ] || { reason="needs root or password-less sudo"; return 77; }
    [ -n "$deb" ] || fail "no package was built" || return
    dpkg-query -W "$name" >/dev/null 2>&1 && apt_get purge "$name" >/dev/null
    apt_get install "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install: $(tail -n 5 "$work/apt.log")" ||
        return
    dpkg-query -L "$name" >"$work/files"
    local f
    for f in /usr/bin/$name $private/hezhang_auto_assistant $private/libhezhang_engine.so \
             $private/data/app.so $private/data/assets/images/hezhang_auto_assistant_logo.png \
             $private/platform-tools/adb /usr/share/applications/$name.desktop \
             /usr/share/icons/hicolor/48x48/apps/$name.png \
             /usr/share/icons/hicolor/scalable/apps/$name.svg; do
        [ -e "$f" ] || fail "not installed: $f" || return
    done
    grep -qx "Name=$title" /usr/share/applications/$name.desktop || fail "desktop entry name" || return
    # The digest table inside the installed application library names the installed adb.
    python3 - "$private/data/app.so" "$private/platform-tools/adb" <<'EOF' || fail "app.so holds no digest of the installed adb"
import hashlib, sys
library = open(sys.argv[1], "rb").read()
digest = hashlib.sha256(open(sys.argv[2], "rb").read()).hexdigest()
sys.exit(0 if digest.encode("utf-16-le") in library or digest.encode() in library else 1)
EOF
}

adb_port=
adb_home=$work/home
stop_adb_server() { # the server the program started, by the id of the process on our port
    [ -n "$adb_port" ] || return 0
    local pid
    pid=$(ss -Hltnp "sport = :$adb_port" 2>/dev/null | grep -o 'pid=[0-9]*' | head -n1 | cut -d= -f2)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    adb_port=
}

check_installed_program_opens_its_window() {
    dpkg-query -W "$name" >/dev/null 2>&1 || { reason="the package is not installed"; return 77; }
    start_virtual_display "$work" 1280x900x24 || fail "no Xvfb display" || return
    adb_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    mkdir -p "$adb_home" "$work/tmp"
    env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$adb_home" TMPDIR="$work/tmp" \
        LANG=zh_CN.UTF-8 ANDROID_ADB_SERVER_PORT="$adb_port" \
        /usr/bin/$name >"$work/program.log" 2>&1 &
    app_pid=$!
    local i id window=
    for i in $(seq 150); do
        for id in $(xdotool search --onlyvisible --name Ridi 2>/dev/null); do
            [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ] && window=$id
        done
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.2
    done
    [ -n "$window" ] || fail "no window titled '$title': $(tail -n 5 "$work/program.log")" || return
    # Start-up verified the adb files against the digest table before it started the server.
    for i in $(seq 100); do
        ss -Hltn "sport = :$adb_port" | grep -q LISTEN && break
        sleep 0.2
    done
    ss -Hltn "sport = :$adb_port" | grep -q LISTEN ||
        fail "the program started no adb server: $(tail -n 5 "$work/program.log")" || return
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=
    stop_adb_server
    stop_virtual_display
}

check_purge_leaves_nothing() {
    dpkg-query -W "$name" >/dev/null 2>&1 || { reason="the package is not installed"; return 77; }
    apt_get purge "$name" >"$work/apt.log" 2>&1 || fail "apt-get purge: $(tail -n 5 "$work/apt.log")" ||
        return
    dpkg-query -W "$name" >/dev/null 2>&1 && fail "still known to dpkg" && return 1
    local left=() f
    while IFS= read -r f; do
        # Folders shared with other packages stay; everything the package owned alone goes.
        [ "$f" = /. ] && continue
        [ -d "$f" ] && [ -n "$(dpkg-query -S "$f" 2>/dev/null)" ] && continue
        [ -e "$f" ] || [ -L "$f" ] && left+=("$f")
    done <"$work/files"
    [ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}" || return
    [ ! -e "$private" ] || fail "$private is still there"
}

check builds_and_passes_lintian check_builds_and_passes_lintian
check installs_with_apt check_installs_with_apt
check installed_program_opens_its_window check_installed_program_opens_its_window
check purge_leaves_nothing check_purge_leaves_nothing

say "$passed passed, $failed failed, $skipped skipped in $(($(date +%s) - started)) s"
[ "$failed" = 0 ]
