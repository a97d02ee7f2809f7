#!/usr/bin/env bash
# Drives the Windows package (build/windows/package, made by tools/windows/build.sh) under Wine
# on a private X display, with a private Wine prefix created once per run. Every process it
# starts is ended by its id; the prefix and the display go away at the end, also on failure.
#
# Prints one line per check (PASS, FAIL or SKIP with the reason) and a summary with the time.
# Exit status: 1 when a check failed, else 0. When Wine cannot start at all, the Wine checks are
# reported as skipped in one line, never as passed.
set -uo pipefail
cd "$(dirname "$0")/../.."
run_started=$(date +%s)

# shellcheck source=tools/windows/wine-session.sh
source tools/windows/wine-session.sh
# shellcheck source=tools/windows/check-report.sh
source tools/windows/check-report.sh

# ---- the executable's resources (no Wine needed) ------------------------------------------------
exe=$pkg/hezhang_auto_assistant.exe

check_resources() {
    [ -f "$exe" ] || fail "no package: run tools/windows/build.sh" || return
    local listing
    listing=$(wrestool -l "$exe")
    grep -q -- '--type=14 --name=101 ' <<<"$listing" || fail "no icon group 101: $listing" || return
    local sizes
    sizes=$(wrestool -x --type=14 --name=101 "$exe" >"$work/icon.ico" &&
            identify -format '%wx%h:%z ' "$work/icon.ico" | sed 's/ $//')
    expect_eq "icon 101 sizes" "$sizes" "256x256:8 128x128:8 64x64:8 48x48:8 32x32:8 16x16:8" ||
        return
    # Version block: each string as "block/key=value".
    local version
    version=$(wrestool -x --raw --type=16 "$exe" | tools/windows/version-info.py)
    local want
    for want in FileVersion=1.0.3+4 ProductVersion=1.0.3+4 "FileDescription=禾账 Ridi 助手" \
                "ProductName=禾账 Ridi 助手" InternalName=hezhang_auto_assistant \
                OriginalFilename=hezhang_auto_assistant.exe CompanyName=Corvanta; do
        grep -qxF -- "080404b0/$want" <<<"$version" ||
            fail "version block lacks '$want' (has: $(tr '\n' ' ' <<<"$version"))" || return
    done
    grep -q '^080404b0/LegalCopyright=.' <<<"$version" ||
        fail "version block has no legal notice" || return
    local manifest
    manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
    grep -q 'level="asInvoker" uiAccess="false"' <<<"$manifest" || fail "manifest: asInvoker" || return
    grep -q '>PerMonitorV2<' <<<"$manifest" || fail "manifest: PerMonitorV2" || return
    grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' <<<"$manifest" || fail "manifest: Windows 10" ||
        return
}
check resources check_resources

# ---- Wine, a display and a prefix --------------------------------------------------------------
wine_checks=(geometry_120_light geometry_144_dark geometry_96_arguments_live_theme
             single_instance_restores_minimised single_instance_any_window
             single_instance_two_quick_starts
             missing_app_library_exits_1 app_polls_adb_under_the_host_loop
             repair_with_enter_then_exit_0 wireless_sheet_shows_its_qr_code port_holder_names_itself
             usb_scan_returns_cleanly view_is_a_child_window start_failures_say_why)

wine_ok=1
why_not=
if ! command -v wine >/dev/null; then
    wine_ok=0; why_not="wine is not installed"
elif [ ! -f "$kit/wintool.exe" ]; then
    wine_ok=0; why_not="the test kit is missing: run tools/windows/build.sh"
elif ! start_display; then
    wine_ok=0; why_not="no free X display for Xvfb"
else
    prefix_started=$(date +%s)
    if make_prefix; then
        say "Wine prefix ready in $(($(date +%s) - prefix_started)) s ($(wine --version 2>/dev/null))"
    else
        wine_ok=0; why_not="wine cannot start (wineboot failed; see above)"
        tail -n 5 "$work/wine.log" 2>/dev/null
    fi
fi
if [ "$wine_ok" = 0 ]; then
    say "SKIPPED ${#wine_checks[@]} Wine checks (not passed): $why_not"
    skipped=$((skipped + ${#wine_checks[@]}))
    say "$passed passed, $failed failed, $skipped skipped in $(($(date +%s) - run_started)) s"
    [ "$failed" = 0 ]
    exit
fi

session_tools

# Origin and client area at DPI, hidden until the first frame, the minimum size, and the title
# bar's value at open. The window is already started (by start_host or wintool run-args).
check_window() { # DPI EXPECTED_TITLEBAR_LINE
    local dpi=$1 first shown
    first=$(tool wait 40000)
    [[ $first == hwnd* ]] || fail "no window appeared ($first)" || return
    [[ $first == *"visible 0" ]] || fail "the window was visible before the first frame: $first" ||
        return
    shown=$(tool wait-visible 40000)
    [[ $shown == hwnd* ]] || fail "the window was never shown ($shown)" || return
    read -r _ _ left top right bottom _ cw ch _ _ <<<"$shown"
    local scale_x=$((10 * dpi / 96))
    expect_eq "origin at $dpi DPI" "$left,$top" "$scale_x,$scale_x" || return
    expect_eq "client area at $dpi DPI" "${cw}x${ch}" "$((960 * dpi / 96))x$((660 * dpi / 96))" ||
        return
    grep -q '^shown$' "$trace" || fail "no first-frame show in the trace" || return
    local minmax frame_w frame_h
    minmax=$(tool minmax)
    frame_w=$((right - left - cw))
    frame_h=$((bottom - top - ch))
    expect_eq "minimum tracking size at $dpi DPI" "$minmax" \
        "min $(((600 * dpi + 48) / 96 + frame_w)) $(((520 * dpi + 48) / 96 + frame_h))" || return
    expect_eq "title bar at open" "$(grep '^titlebar' "$trace" | head -n1)" "$2"
}

close_and_expect_0() {
    tool close >/dev/null
    expect_eq "exit code after closing" "$(wait_exit "$host" 20)" 0
}

check_geometry_120_light() {
    set_session 120 1
    start_host t120 "$pkg"
    check_window 120 "titlebar 0" || { tool close >/dev/null; return 1; }
    close_and_expect_0
}

check_geometry_144_dark() {
    set_session 144 0
    start_host t144 "$pkg"
    check_window 144 "titlebar 1" || { tool close >/dev/null; return 1; }
    close_and_expect_0
}

# Waits up to 5 s for the content's background (an empty spot of the client area) to be dark or
# light; prints what it saw last.
wait_for_content() { # dark|light
    local i pixel shade
    for i in $(seq 25); do
        pixel=$(tool pixel 900 600)
        pixel=${pixel#pixel }
        shade=light
        [ $((16#${pixel:0:2} + 16#${pixel:2:2} + 16#${pixel:4:2})) -lt 384 ] && shade=dark
        [ "$shade" = "$1" ] && break
        sleep 0.2
    done
    echo "$shade"
}

# At 96 DPI without a theme value; started by wintool with Chinese text, an unpaired surrogate
# and a quoted space; then the theme changes while the window is open.
check_geometry_96_arguments_live_theme() {
    set_session 96 absent
    host=t96
    trace=$work/t96.trace
    : >"$trace"
    start_bg t96 env HEZHANG_HOST_TRACE="$(winpath "$trace")" \
        wine "$work/wintool.exe" run-args "$(winpath "$exe")" >"$work/run-args.out" 2>>"$work/wine.log"
    check_window 96 "titlebar unchanged" || { tool close >/dev/null; return 1; }
    expect_eq "arguments as UTF-8" "$(grep '^arg' "$trace" | tr '\n' '|')" \
        "arg 0 e4b8ade69687|arg 1 |arg 2 612062|" || { tool close >/dev/null; return 1; }
    set_theme 0
    tool colorization >/dev/null
    expect_eq "title bar after a change to dark" "$(grep '^titlebar' "$trace" | tail -n1)" \
        "titlebar 1" || { tool close >/dev/null; return 1; }
    tool settingchange >/dev/null # the application's colours follow as well
    expect_eq "content after a change to dark" "$(wait_for_content dark)" dark ||
        { tool close >/dev/null; return 1; }
    set_theme 1
    tool colorization >/dev/null
    expect_eq "title bar after a change to light" "$(grep '^titlebar' "$trace" | tail -n1)" \
        "titlebar 0" || { tool close >/dev/null; return 1; }
    tool settingchange >/dev/null
    expect_eq "content after a change to light" "$(wait_for_content light)" light ||
        { tool close >/dev/null; return 1; }
    set_theme absent
    tool close >/dev/null
    wait_exit t96 20 >/dev/null
    expect_eq "exit code after closing" "$(tr -d '\r' <"$work/run-args.out")" "exit 0"
}

check_single_instance_restores_minimised() {
    start_host first "$pkg"
    [[ $(tool wait-visible 40000) == hwnd* ]] || fail "the first copy never showed" || return
    expect_eq "minimised first copy" "$(tool minimise)" "iconic 1" || return
    start_host second "$pkg"
    expect_eq "exit code of the second copy" "$(wait_exit second 20)" 0 || return
    expect_eq "second copy created a window" "$(grep -c '^open' "$work/second.trace")" 0 || return
    expect_eq "first copy restored" "$(tool iconic)" "iconic 0" || return
    expect_eq "windows with the title" "$(tool count)" "count 1" || return
    host=first
    close_and_expect_0
}

check_single_instance_any_window() {
    start_bg hold wine "$work/wintool.exe" hold-window 5000 min >"$work/hold.out" 2>>"$work/wine.log"
    wait_for_line "$work/hold.out" holding 20 || fail "the helper window did not appear" || return
    start_host third "$pkg"
    expect_eq "exit code with another window titled alike" "$(wait_exit third 20)" 0 || return
    expect_eq "created a window" "$(grep -c '^open' "$work/third.trace")" 0 || return
    wait_exit hold 20 >/dev/null
    expect_eq "the other window restored" "$(tr -d '\r' <"$work/hold.out" | tail -n1)" \
        "held iconic 0"
}

# Two starts back to back, the second long before the first has a window: exactly one goes on.
# The other waits for that one's window, brings it forward and leaves with 0, opening none.
check_single_instance_two_quick_starts() {
    start_host quick1 "$pkg"
    start_host quick2 "$pkg"
    local i left="" stays=""
    for i in $(seq 400); do
        if [ -s "$work/quick1.exit" ]; then left=quick1 stays=quick2; break; fi
        if [ -s "$work/quick2.exit" ]; then left=quick2 stays=quick1; break; fi
        sleep 0.1
    done
    if [ -z "$left" ]; then
        fail "both copies kept running ($(tool count))"
        tool close >/dev/null; tool close >/dev/null
        wait_exit quick1 20 >/dev/null; wait_exit quick2 20 >/dev/null
        return 1
    fi
    host=$stays
    expect_eq "exit code of the copy that left" "$(cat "$work/$left.exit")" 0 ||
        { close_and_expect_0; return 1; }
    expect_eq "windows opened by the copy that left" "$(grep -c '^open' "$work/$left.trace")" 0 ||
        { close_and_expect_0; return 1; }
    [[ $(tool wait-visible 40000) == hwnd* ]] || fail "the copy that stayed never showed" ||
        { close_and_expect_0; return 1; }
    expect_eq "windows with the title" "$(tool count)" "count 1" || { close_and_expect_0; return 1; }
    close_and_expect_0
}

hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }
failure_title=$(hex "禾账 Ridi 助手无法启动")
failure_text() { hex "$(printf '禾账 Ridi 助手无法启动\n\n%s\n\n请重新安装。' "$1")"; }

# A start that cannot succeed shows the failure box (answered here) and exits 1; while the box is
# up no window carries the assistant's title, so the next start is not taken in by a leftover.
expect_failure_box() { # NAME REASON
    local box
    box=$(tool failure-box 40000)
    expect_eq "failure box" "$box" "box $failure_title $(failure_text "$2")" ||
        { wait_exit "$1" 5 >/dev/null; return 1; }
    expect_eq "windows with the title during the box" "$(tool count)" "count 0" || return
    expect_eq "exit code" "$(wait_exit "$1" 40)" 1 || return
    expect_eq "shown" "$(grep -c '^shown' "$trace")" 0 || return
    expect_eq "windows left" "$(tool count)" "count 0"
}

check_missing_app_library_exits_1() {
    local shadow=$work/no-app
    cp -rs "$pkg" "$shadow"
    rm "$shadow/data/app.so"
    start_host noapp "$shadow"
    expect_failure_box noapp '缺少程序文件 data\app.so。' || return
    # Known before any window exists.
    expect_eq "windows created" "$(grep -c '^open' "$trace")" 0
}

# The view is a real child of the host's window (not a pop-up re-parented), fills its client
# area, has the keyboard focus with the window active, and follows a resize of the frame (which
# is what a DPI change does to it). GetDpiForWindow is looked up, never imported.
check_view_is_a_child_window() {
    local image
    for image in "$exe" "$pkg/libhezhang_engine.dll"; do
        ! x86_64-w64-mingw32-objdump -p "$image" | grep -q 'GetDpiForWindow' ||
            fail "$(basename "$image") imports GetDpiForWindow" || return
    done
    start_host child "$pkg"
    local shown
    shown=$(tool wait-visible 40000)
    [[ $shown == hwnd* ]] || fail "no window ($shown)" || return
    local cw ch
    read -r _ _ _ _ _ _ _ cw ch _ _ <<<"$shown"
    expect_eq "view" "$(tool view)" \
        "view child 1 popup 0 parent-is-window 1 at 0 0 size $cw $ch client $cw $ch" ||
        { tool close >/dev/null; return 1; }
    local i focus
    for i in $(seq 25); do
        focus=$(tool focus)
        [ "$focus" = "focus in-view 1 active-is-window 1" ] && break
        sleep 0.2
    done
    expect_eq "focus" "$focus" "focus in-view 1 active-is-window 1" ||
        { tool close >/dev/null; return 1; }
    local resized
    resized=$(tool resize 1200 900)
    read -r _ _ _ _ _ _ _ _ _ _ _ vw vh _ rw rh <<<"$resized"
    expect_eq "view after a resize" "${vw}x${vh}" "${rw}x${rh}" || { tool close >/dev/null; return 1; }
    [ "$rw" -gt "$cw" ] || fail "the window did not grow: $resized" || { tool close >/dev/null; return 1; }
    local pixel
    sleep 1
    pixel=$(tool pixel $((rw - 24)) $((rh - 24)))
    pixel=${pixel#pixel }
    [ $((16#${pixel:0:2} + 16#${pixel:2:2} + 16#${pixel:4:2})) -ge 600 ] ||
        fail "the new far corner is not drawn: $pixel" || { tool close >/dev/null; return 1; }
    close_and_expect_0
}

# Damaged or missing parts: each gives the box with its reason, never Qt's English box.
check_start_failures_say_why() {
    local shadow=$work/damaged
    cp -rs "$pkg" "$shadow"
    rm "$shadow/data/app.so"
    head -c 4096 /dev/urandom >"$shadow/data/app.so"
    start_host damaged "$shadow"
    expect_failure_box damaged '程序文件 data\app.so 已损坏，或它需要的其他文件缺失。' || return

    shadow=$work/no-plugin
    cp -rs "$pkg" "$shadow"
    rm "$shadow/platforms/qwindows.dll"
    start_host noplugin "$shadow"
    expect_failure_box noplugin '显示组件 platforms\qwindows.dll 缺失或已损坏。' || return
    expect_eq "windows created without the plugin" "$(grep -c '^open' "$trace")" 0 || return

    shadow=$work/cut-plugin
    cp -rs "$pkg" "$shadow"
    rm "$shadow/platforms/qwindows.dll"
    head -c 20000 "$pkg/platforms/qwindows.dll" >"$shadow/platforms/qwindows.dll"
    start_host cutplugin "$shadow"
    expect_failure_box cutplugin '显示组件 platforms\qwindows.dll 缺失或已损坏。'
}

# The application inside the engine, under the host's message loop: start-up verifies the
# delivered files and runs adb (child processes, posted events), then background detection
# polls every 2 s (timers). No phone is attached.
check_app_polls_adb_under_the_host_loop() {
    if [ ! -f "$pkg/TEST-PACKAGE.txt" ]; then
        reason="the package holds the real adb; this check needs the fake one"
        return 77
    fi
    local script=$work/nophone.json calls=$work/nophone.log
    cat >"$script" <<'EOF'
{"rules": [{"args": ["version"], "responses": [{"stdout": "Android Debug Bridge version 1.0.41\n"}]},
           {"args": ["start-server"], "responses": [{"stdout": ""}]},
           {"args": ["devices", "-l"], "responses": [{"stdout": "List of devices attached\n\n"}]}]}
EOF
    : >"$calls"
    FAKE_ADB_SCRIPT=$(winpath "$script") FAKE_ADB_LOG=$(winpath "$calls") start_host poll "$pkg"
    [[ $(tool wait-visible 40000) == hwnd* ]] || fail "no window" || return
    local i
    for i in $(seq 300); do
        [ "$(grep -c '^\["devices","-l"\]' "$calls")" -ge 3 ] && break
        sleep 0.1
    done
    expect_eq "first adb calls" "$(head -n 3 "$calls" | tr -d '\r' | tr '\n' ' ')" \
        '["version"] ["start-server"] ["devices","-l"] ' || { tool close >/dev/null; return 1; }
    [ "$(grep -c '^\["devices","-l"\]' "$calls")" -ge 3 ] || {
        tool close >/dev/null
        fail "no background detection: $(wc -l <"$calls") adb calls"
        return 1
    }
    close_and_expect_0
}

check_repair_with_enter_then_exit_0() {
    if [ ! -f "$pkg/TEST-PACKAGE.txt" ]; then
        reason="the package holds the real adb; this check needs the fake one"
        return 77
    fi
    local script=$work/phone.json calls=$work/calls.log
    write_phone_script "$script"
    : >"$calls"
    FAKE_ADB_SCRIPT=$(winpath "$script") FAKE_ADB_LOG=$(winpath "$calls") start_host repair "$pkg"
    [[ $(tool wait-visible 40000) == hwnd* ]] || fail "no window" || return
    # Ready once the first permission check was answered.
    wait_for_line "$calls" '"check-permission"' 60 ||
        fail "the phone was never inspected: $(tail -n 3 "$calls")" || return
    sleep 2
    tool key-enter >/dev/null
    wait_for_line "$calls" '"pm","grant","--user","0"' 30 ||
        fail "Enter did not start the repair: $(tail -n 3 "$calls")" || return
    local i
    for i in $(seq 300); do
        [ "$(grep -c '"cmd","package","check-permission"' "$calls")" -ge 3 ] && break
        sleep 0.1
    done
    sleep 2
    tool key-enter >/dev/null
    expect_eq "exit code after Enter on the finished panel" "$(wait_exit repair 30)" 0
}

# With an adb that pairs and no phone, the no-device panel offers the way over Wi-Fi; a click
# opens the wireless sheet, whose QR code (drawn by the bundled libqrencode) reads back as
# adb's pairing payload. The picture is kept as build/windows/wireless-sheet.png.
check_wireless_sheet_shows_its_qr_code() {
    if [ ! -f "$pkg/TEST-PACKAGE.txt" ]; then
        reason="the package holds the real adb; this check needs the fake one"
        return 77
    fi
    command -v zbarimg >/dev/null && command -v import >/dev/null ||
        { reason="zbarimg or ImageMagick's import is missing"; return 77; }
    local script=$work/wireless.json calls=$work/wireless-calls.log shot=$work/sheet.png
    python3 - "$script" <<'EOF'
import json, sys
def out(text, code=0): return {"stdout": text, "exit": code}
rules = [
    {"args": ["version"], "responses": [out("Android Debug Bridge version 1.0.41\n"
                                            "Version 34.0.5-10900879\n")]},
    {"args": ["start-server"], "responses": [out("")]},
    {"args": ["devices", "-l"], "responses": [out("List of devices attached\n\n")]},
    {"args": ["mdns", "check"],
     "responses": [out("mdns daemon version [Openscreen discovery 0.0.0]\n")]},
    {"args": ["mdns", "services"], "responses": [out("List of discovered mdns services\n")]},
]
json.dump({"rules": rules}, open(sys.argv[1], "w"), indent=1)
EOF
    : >"$calls"
    set_session 96 1
    FAKE_ADB_SCRIPT=$(winpath "$script") FAKE_ADB_LOG=$(winpath "$calls") start_host wireless "$pkg"
    [[ $(tool wait-visible 40000) == hwnd* ]] || fail "no window" || return
    wait_for_line "$calls" '"devices","-l"' 60 || fail "no listing: $(tail -n 3 "$calls")" || return
    sleep 2
    # "改用无线连接（Android 11 及以上）" beside "重新检测" on the no-device panel, at 96 DPI.
    tool click 546 372 >/dev/null
    wait_for_line "$calls" '"mdns","check"' 20 ||
        { tool close >/dev/null; fail "the click did not open the wireless sheet"; return; }
    local payload=
    for _ in $(seq 20); do
        sleep 1
        import -window root "$shot" 2>/dev/null || continue
        payload=$(zbarimg --quiet --raw "$shot" 2>/dev/null | tr -d '\r')
        [ -n "$payload" ] && break
    done
    cp "$shot" "$root/build/windows/wireless-sheet.png" 2>/dev/null
    tool close >/dev/null
    [[ $payload =~ ^WIFI:T:ADB\;S:hezhang-[A-Za-z0-9]{8}\;P:[A-Za-z0-9]{12}\;\;$ ]] ||
        fail "the QR code read '$payload'" || return
    expect_eq "exit code after closing" "$(wait_exit wireless 20)" 0
}

# The port-holder lookup (owner-PID listener table, then the process's image path) names the
# process that listens on a loopback port: here the checking program itself.
check_port_holder_names_itself() {
    [ -f "$kit/port_holder_check.exe" ] || fail "no port_holder_check.exe in the test kit" || return
    local dir=$work/holder out
    mkdir -p "$dir"
    cp "$kit/port_holder_check.exe" "$pkg/Qt6Core.dll" "$pkg/libstdc++-6.dll" \
        "$pkg/libgcc_s_seh-1.dll" "$pkg/libwinpthread-1.dll" "$dir/"
    start_bg holder wine "$dir/port_holder_check.exe" >"$work/holder.out" 2>>"$work/wine.log"
    local status
    status=$(wait_exit holder 60)
    out=$(tr -d '\r' <"$work/holder.out")
    [ "$status" = 0 ] || fail "exit $status: $out" || return
    [[ $out == "holder ok"* ]] || fail "$out"
}

# The USB bus scan behind the no-phone hints: Wine has no USB bus, so the real setup-API walk
# must come back empty, on its thread, and end the program with 0.
check_usb_scan_returns_cleanly() {
    [ -f "$kit/usb_scan_probe.exe" ] || fail "no usb_scan_probe.exe in the test kit" || return
    local dir=$work/usb-probe out code
    mkdir -p "$dir"
    cp "$kit/usb_scan_probe.exe" "$pkg/Qt6Core.dll" "$pkg/libstdc++-6.dll" \
        "$pkg/libgcc_s_seh-1.dll" "$pkg/libwinpthread-1.dll" "$dir/"
    start_bg usbprobe wine "$dir/usb_scan_probe.exe" >"$dir/out.txt" 2>>"$work/wine.log"
    code=$(wait_exit usbprobe 90)
    out=$(tr -d '\r' <"$dir/out.txt")
    expect_eq "exit code" "$code" 0 || return
    [[ $out =~ ^usb\ nodes\ [0-9]+\ devices\ 0\ hint\ none$ ]] ||
        fail "scan result: got '$out', expected no devices and no hint"
}

for name in "${wine_checks[@]}"; do
    check "$name" "check_$name"
done

say "$passed passed, $failed failed, $skipped skipped in $(($(date +%s) - run_started)) s"
[ "$failed" = 0 ]
