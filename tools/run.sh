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
# Xvfb picks the first free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
shot_pid=
app_pid=
cleanup() {
    # Everything this script started, by process id.
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$shot_pid" ] && kill "$shot_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "The virtual display did not start." >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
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
