#!/usr/bin/env bash
# Captures the real window, light and dark, on a private virtual display into docs/images/
# (window-light.png, window-dark.png). Uses the built launcher, the bundled adb on a private
# server port, and no phone: the window shows the no-phone stage.
set -euo pipefail
cd "$(dirname "$0")/.."
app=build/default/bin/hezhang_auto_assistant
adb=build/default/bin/platform-tools/adb
[ -x "$app" ] || { echo "Build first: cmake --build --preset default" >&2; exit 1; }
work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work" ANDROID_ADB_SERVER_PORT="$port"
export LANG=zh_CN.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

source tools/virtual-display.sh
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    "$adb" kill-server >/dev/null 2>&1 || true
    stop_virtual_display
}
trap cleanup EXIT
start_virtual_display "$work" || { echo "The virtual display did not start." >&2; exit 1; }

capture() { # <name> [env ...]
    local name=$1
    shift
    env "$@" "$app" &
    app_pid=$!
    local window=""
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name Ridi 2>/dev/null); do
            [ "$(xdotool getwindowname "$id")" = "禾账 Ridi 助手" ] && window=$id
        done
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "The window did not open." >&2; exit 1; }
    sleep 4 # start-up and the first detection pass
    import -window "$window" "docs/images/window-$name.png"
    echo "docs/images/window-$name.png"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}
capture light
capture dark QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
