#!/usr/bin/env bash
# Installs what is missing, builds and opens the assistant's window. Without a display it opens
# the window on a virtual one and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
app=build/default/bin/hezhang_auto_assistant
# Simplified-Chinese glyph shapes need a Chinese locale.
case "${LANG:-C}" in C | C.* | POSIX) export LANG=zh_CN.UTF-8 ;; esac

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" "$@"
fi

echo "No display found (\$DISPLAY and \$WAYLAND_DISPLAY are empty): opening the window on a virtual display."
work=$(mktemp -d)
screenshot="$work/hezhang_auto_assistant.png"
source tools/virtual-display.sh
shot_pid=
app_pid=
cleanup() {
    # Everything this script started, by process id.
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$shot_pid" ] && kill "$shot_pid" 2>/dev/null || true
    stop_virtual_display
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if ! start_virtual_display "$work"; then
    cat "$work/xvfb.log" >&2
    echo "The virtual display did not start." >&2
    exit 1
fi
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

echo "The assistant runs on the virtual display $DISPLAY; a screenshot follows in a few seconds:"
echo "  $screenshot"
echo "End it with Ctrl+C (or by its own \"完成并退出\")."
"$app" "$@" &
app_pid=$!
(
    sleep 5
    if import -window root "$screenshot" 2>/dev/null; then
        echo "Screenshot saved: $screenshot"
    else
        echo "No screenshot could be taken." >&2
    fi
) &
shot_pid=$!
code=0
wait "$app_pid" || code=$?
app_pid=
exit "$code"
