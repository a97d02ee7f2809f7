#!/usr/bin/env bash
# Builds Qt 6.4 for Windows (MinGW-w64, posix threads, shared, Release) from Debian's own
# qt6-base source package and installs it into the folder given as the only argument.
# About 45 minutes on 2 cores. tools/windows/build.sh calls it when no usable seed is there.
set -euo pipefail
prefix=${1:?usage: build-qt.sh INSTALL_DIR}
here=$(cd "$(dirname "$0")" && pwd)
scratch=${HEZHANG_QT_SCRATCH:-${XDG_CACHE_HOME:-$HOME/.cache}/hezhang/qt-build}

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq dpkg-dev \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix cmake ninja-build \
    qt6-base-dev qt6-base-dev-tools

# Source packages need a deb-src entry for the same mirror.
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    src=/etc/apt/sources.list.d/debian.sources
    if [ -f "$src" ] && ! grep -q 'deb-src' "$src"; then
        "${sudo_cmd[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' "$src"
    fi
    "${sudo_cmd[@]}" apt-get update -qq
fi

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
apt-get source -qq qt6-base
source_dir=$(find . -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
[ -n "$source_dir" ] || { echo "build-qt: no qt6-base source tree" >&2; exit 1; }
source_dir=$(cd "$source_dir" && pwd)

# Debian's repack dropped the tablet headers the Windows platform plugin includes: take Wine's
# (libwine-dev) and give them the three Wine-only macros they use.
apt-get download -qq libwine-dev
dpkg-deb -x libwine-dev_*.deb wine-dev
wine_headers=$(find wine-dev -type d -path '*wine/windows' | head -n1)
mkdir -p "$source_dir/src/3rdparty/wintab"
cp "$wine_headers/pktdef.h" "$source_dir/src/3rdparty/wintab/"
{
    cat <<'SHIM'
/* Shim for using Wine's wintab.h with MinGW-w64. */
#ifndef WINELIB_NAME_AW
# ifdef UNICODE
#  define WINELIB_NAME_AW(func) func##W
# else
#  define WINELIB_NAME_AW(func) func##A
# endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
# define API WINAPI
#endif
SHIM
    cat "$wine_headers/wintab.h"
} >"$source_dir/src/3rdparty/wintab/wintab.h"

# Two Qt 6.4 slips that show when Direct2D and OpenGL are off.
for fix in "$here"/qt-fixes/*.diff; do
    patch -d "$source_dir" -p1 <"$fix"
done

system_off=()
for lib in zlib pcre2 harfbuzz freetype png jpeg doubleconversion libb2; do
    system_off+=("-DFEATURE_system_$lib=OFF")
done
cmake -S "$source_dir" -B build -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/qt-fixes/toolchain-for-qt.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_direct2d=OFF -DFEATURE_sql=OFF \
    -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_pkg_config=OFF -DFEATURE_zstd=OFF \
    "${system_off[@]}"
cmake --build build -j"${HEZHANG_QT_JOBS:-2}"
rm -rf "$prefix"
cmake --install build
# The licence notices name the exact source.
echo "qt6-base $(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)" \
    >"$prefix/hezhang-qt-source.txt"
rm -rf "$scratch"
