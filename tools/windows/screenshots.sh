#!/usr/bin/env bash
# Screenshots of the Windows package under Wine, with Wine's window frames (a virtual desktop),
# at 96 and 144 DPI, light and dark, with the fake adb showing a phone that is ready for the
# repair: docs/images/windows-<dpi>-<light|dark>.png. Run tools/windows/build.sh first.
set -uo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/windows/wine-session.sh
source tools/windows/wine-session.sh
out=${1:-$root/docs/images}

say() { echo "windows-screenshots: $*"; }

[ -f "$pkg/hezhang_auto_assistant.exe" ] || { say "no package: run tools/windows/build.sh"; exit 1; }
[ -f "$pkg/TEST-PACKAGE.txt" ] || { say "the package holds the real adb: build a test package"; exit 1; }
start_display || { say "no free X display"; exit 1; }
make_prefix || { say "wine cannot start"; exit 1; }
session_tools
# All windows on one virtual desktop, so that Wine draws frames and title bars; Wine's own
# caption font replaced by one with Chinese glyphs.
reg_import <<'EOF'
[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1600x1150"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Tahoma"="Noto Sans CJK SC"
EOF
mkdir -p "$out"

for dpi in 96 144; do
    for theme in light dark; do
        set_session "$dpi" "$([ "$theme" = light ] && echo 1 || echo 0)"
        script=$work/phone-$dpi-$theme.json
        calls=$work/calls-$dpi-$theme.log
        write_phone_script "$script"
        : >"$calls"
        FAKE_ADB_SCRIPT=$(winpath "$script") FAKE_ADB_LOG=$(winpath "$calls") \
            start_host "shot-$dpi-$theme" "$pkg"
        geometry=$(tool wait-visible 40000)
        if [[ $geometry != hwnd* ]]; then
            say "no window at $dpi DPI ($theme)"
            exit 1
        fi
        wait_for_line "$calls" '"check-permission"' 60 || say "the phone was not inspected"
        sleep 3 # the panel's entrance animation
        read -r _ _ left top right bottom _ <<<"$geometry"
        shot=$out/windows-$dpi-$theme.png
        import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$shot"
        say "$shot ($((right - left))x$((bottom - top)))"
        tool close >/dev/null
        wait_exit "shot-$dpi-$theme" 20 >/dev/null
    done
done
