#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those that are missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev libfontconfig-dev qcoro-qt6-dev
    libbenchmark-dev
    adb
    android-libboringssl-dev libprotobuf32 libqrencode-dev zbar-tools
    fonts-noto-cjk xvfb xauth xdotool x11-utils imagemagick librsvg2-bin dbus-x11
    clang-format python3 ccache
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine icoutils
    nsis dpkg-dev lintian desktop-file-utils android-sdk-platform-tools-common
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root to install: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
