# Shared by test.sh and screenshots.sh (sourced from the top of the checkout): the package, the
# test kit and the fixtures; a private work folder, Wine prefix and X display for this run; the
# helpers that drive the package. Everything started is ended by its id when the script exits.
root=$PWD
pkg=${HEZHANG_WINDOWS_PACKAGE:-$root/build/windows/package}
kit=$root/build/windows/testkit
fixtures=$root/tests/fixtures
# shellcheck source=tools/virtual-display.sh
source "$root/tools/virtual-display.sh"
pids=()
work=$(mktemp -d "${TMPDIR:-/tmp}/hezhang-wine.XXXXXX")

say() { echo "windows-tests: $*"; }

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null
    done
    if [ -d "$work/prefix" ]; then
        WINEPREFIX=$work/prefix wineserver -k 2>/dev/null # this run's own server only
    fi
    stop_virtual_display
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_display() { start_virtual_display "$work" 1600x1200x24; }

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$work/home TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"

winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# A registry change by a .reg file: one process for any number of values.
reg_import() { # lines of a .reg file after the header
    { echo 'Windows Registry Editor Version 5.00'; echo; cat; } >"$work/change.reg"
    wine regedit /S "$(winpath "$work/change.reg")" >>"$work/wine.log" 2>&1
}

make_prefix() {
    wineboot -i >>"$work/wine.log" 2>&1 || return 1
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || return 1
    local fonts=$WINEPREFIX/drive_c/windows/Fonts
    mkdir -p "$fonts"
    local f
    for f in /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc \
             /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc; do
        [ -f "$f" ] && ln -sf "$f" "$fonts/"
    done
    reg_import <<'EOF'
[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft YaHei UI"="Noto Sans CJK SC"
"Microsoft YaHei"="Noto Sans CJK SC"

EOF
    wineserver -w
}

session_tools() { cp "$kit/wintool.exe" "$work/wintool.exe"; }
tool() { wine "$work/wintool.exe" "$@" 2>>"$work/wine.log" | tr -d '\r'; }

set_session() { # DPI THEME: LogPixels and AppsUseLightTheme (0, 1 or "absent"); restarts Wine
    local theme_line='"AppsUseLightTheme"=-'
    [ "$2" != absent ] && theme_line="\"AppsUseLightTheme\"=dword:0000000$2"
    reg_import <<EOF
[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$(printf '%08x' "$1")

[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize]
$theme_line
EOF
    wineserver -w # the DPI is read when Wine starts again
}

set_theme() { # 0, 1 or absent, while the assistant runs
    if [ "$1" = absent ]; then
        wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
            /v AppsUseLightTheme /f >>"$work/wine.log" 2>&1
    else
        wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
            /v AppsUseLightTheme /t REG_DWORD /d "$1" /f >>"$work/wine.log" 2>&1
    fi
}

# A phone that is ready for the repair: the first two permission checks say "denied" (start-up,
# the re-check before the grant), the read-back after the grant says "granted".
write_phone_script() { # SCRIPT_PATH
    local serial=n311r05e
    python3 - "$1" "$(winpath "$fixtures")" "$serial" <<'EOF'
import json, sys
path, fixtures, serial = sys.argv[1:]
pkg, perm = "com.corvanta.hezhang", "android.permission.WRITE_SECURE_SETTINGS"
def shell(*a): return ["-s", serial, "shell", *a]
def out(text, code=0): return {"stdout": text, "exit": code}
def file(rel): return {"stdoutFile": fixtures + "\\" + rel.replace("/", "\\")}
devices = ("List of devices attached\n" + serial.ljust(22) + " device usb:1-4.3 "
           "product:alioth model:M2012K11AC device:alioth transport_id:58\n\n")
unknown = out("Unknown command: check-permission\n", 255)
rules = [
    {"args": ["version"], "responses": [out("Android Debug Bridge version 1.0.41\n"
                                            "Version 34.0.5-10900879\n")]},
    {"args": ["start-server"], "responses": [out("")]},
    {"args": ["devices", "-l"], "responses": [out(devices)]},
    {"args": shell("getprop"), "responses": [file("getprop/xiaomi_hyperos2.txt")]},
    {"args": shell("am", "get-current-user"), "responses": [out("0\n")]},
    {"args": shell("pm", "list", "packages", "--user", "0", pkg),
     "responses": [out("package:" + pkg + "\n")]},
    {"args": shell("dumpsys", "package", pkg), "responses": [file("dumpsys/denied_user0.txt")]},
    {"args": shell("cmd", "package", "check-permission", perm, pkg, "0"),
     "responses": [out("denied\n"), out("denied\n"), out("granted\n")]},
    {"args": shell("pm", "check-permission", perm, pkg, "0"), "responses": [unknown]},
    {"args": shell("pm", "grant", "--user", "0", pkg, perm), "responses": [out("")]},
]
json.dump({"rules": rules}, open(path, "w"), indent=1)
EOF
}

# start_bg NAME COMMAND...: COMMAND in the background; its process id lands in $work/NAME.pid
# (and in pids, for the clean-up), its exit code in $work/NAME.exit.
start_bg() {
    local name=$1
    shift
    rm -f "$work/$name.pid" "$work/$name.exit"
    ("$@" &
     echo $! >"$work/$name.pid"
     wait $!
     echo $? >"$work/$name.exit") &
    local i
    for i in $(seq 100); do
        [ -s "$work/$name.pid" ] && break
        sleep 0.05
    done
    pids+=("$(cat "$work/$name.pid")")
}

wait_exit() { # NAME SECONDS: prints the exit code, or "timeout" (the process is then killed)
    local i
    for i in $(seq $(($2 * 10))); do
        if [ -s "$work/$1.exit" ]; then
            cat "$work/$1.exit"
            return
        fi
        sleep 0.1
    done
    kill -9 "$(cat "$work/$1.pid")" 2>/dev/null
    echo timeout
}

host=
trace=
start_host() { # NAME PACKAGE_DIR [ARGS...]: the assistant in the background, tracing to NAME.trace
    host=$1
    local dir=$2
    shift 2
    trace=$work/$host.trace
    : >"$trace"
    start_bg "$host" env -C "$dir" HEZHANG_HOST_TRACE="$(winpath "$trace")" \
        wine "$dir/hezhang_auto_assistant.exe" "$@" >>"$work/host.log" 2>&1
}

wait_for_line() { # FILE PATTERN SECONDS
    local i
    for i in $(seq $(($3 * 10))); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
