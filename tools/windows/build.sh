#!/usr/bin/env bash
# Builds the Windows package: build/windows/package/ (laid out as shipped), a zip of it and the
# setup program (hezhang_auto_assistant-VERSION-setup.exe) beside it.
#
#   tools/windows/build.sh
#
# Qt for Windows comes from a cache folder outside the tree (${XDG_CACHE_HOME:-~/.cache}/hezhang):
# unpacked from the seed tarball when it is there and its SHA-256 matches (HEZHANG_QT_SEED, by
# default ../shared/windows/ beside the checkout), else built from Debian's qt6-base sources
# (tools/windows/build-qt.sh, about 45 minutes on 2 cores).
#
# HEZHANG_ADB_WINDOWS_DIR: folder with the delivered adb.exe, AdbWinApi.dll and AdbWinUsbApi.dll.
# Without it the package is a TEST package: the project's fake adb stands in for adb.exe, with
# two empty stand-in DLLs.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
started=$(date +%s)
# The product version, as in the version block (host/resources/version.rc).
version=1.0.3+4

say() { echo "windows-build: $*"; }

# ---- packages (the cross compilers, Wine and the rest are in the project's one list) ---------
tools/install-deps.sh

# ---- Qt for Windows and QCoro's headers, in the cache ---------------------------------------
cache=${XDG_CACHE_HOME:-$HOME/.cache}/hezhang
qt=$cache/qt6-mingw
seed=${HEZHANG_QT_SEED:-$root/../shared/windows/qt6.4.2-mingw-x86_64-posix.tar.xz}
mkdir -p "$cache"
if [ -f "$qt/.hezhang-ready" ]; then
    say "Qt for Windows from the cache ($(cat "$qt/.hezhang-ready"))"
elif [ -f "$seed" ] && [ -f "$seed.sha256" ] &&
     [ "$(sha256sum "$seed" | cut -d' ' -f1)" = "$(cut -d' ' -f1 "$seed.sha256")" ]; then
    say "unpacking the Qt seed $seed"
    rm -rf "$qt" "$cache/unpack"
    mkdir -p "$cache/unpack"
    tar -xJf "$seed" -C "$cache/unpack"
    mv "$cache/unpack/qt6-mingw" "$qt"
    rmdir "$cache/unpack"
    echo "seed $(cut -d' ' -f1 "$seed.sha256")" >"$qt/.hezhang-ready"
else
    [ -f "$seed" ] && say "the seed $seed does not match its SHA-256: not used"
    say "no usable seed: building Qt for Windows from Debian's sources (about 45 min)"
    tools/windows/build-qt.sh "$qt"
    echo "built from source $(date -u +%F)" >"$qt/.hezhang-ready"
fi

# QCoro: only its header-only part serves MinGW. Its CMake files name the include folder
# relative to themselves, so they move together, away from the host's /usr/include.
qcoro=$cache/qcoro6-headers
if [ ! -f "$qcoro/.hezhang-ready" ]; then
    rm -rf "$qcoro"
    mkdir -p "$qcoro/include" "$qcoro/lib/x86_64-linux-gnu/cmake"
    cp -a /usr/include/qcoro6 "$qcoro/include/"
    cp -a /usr/lib/x86_64-linux-gnu/cmake/QCoro6 /usr/lib/x86_64-linux-gnu/cmake/QCoro6Coro \
        "$qcoro/lib/x86_64-linux-gnu/cmake/"
    dpkg-query -W -f='${Version}\n' qcoro-qt6-dev >"$qcoro/.hezhang-ready"
fi

# libqrencode (the pairing QR code), cross-built as a DLL from Debian's qrencode source.
qrencode=$cache/qrencode-mingw
if [ ! -f "$qrencode/.hezhang-ready" ]; then
    say "building libqrencode for Windows from Debian's qrencode source"
    tools/windows/build-qrencode.sh "$qrencode"
    head -n1 "$qrencode/hezhang-qrencode-source.txt" >"$qrencode/.hezhang-ready"
fi

export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DHEZHANG_QT_MINGW_PREFIX="$qt"
           -DHEZHANG_QCORO_PREFIX="$qcoro")

# ---- test kit: fake adb, stand-in DLLs, the window helper -----------------------------------
kit=$root/build/windows/testkit
cmake -S tools/windows/testkit -B "$kit" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" >/dev/null
cmake --build "$kit" -j2

if [ -n "${HEZHANG_ADB_WINDOWS_DIR:-}" ]; then
    adb_dir=$HEZHANG_ADB_WINDOWS_DIR
    for f in adb.exe AdbWinApi.dll AdbWinUsbApi.dll; do
        [ -f "$adb_dir/$f" ] || { say "missing $adb_dir/$f" >&2; exit 1; }
    done
    test_package=0
else
    adb_dir=$kit/platform-tools
    test_package=1
    say "HEZHANG_ADB_WINDOWS_DIR is not set: this is a TEST package, with the project's fake adb" \
        "as adb.exe and two stand-in DLLs"
fi

# ---- host, engine and application ------------------------------------------------------------
cmake --preset windows "${toolchain[@]}" -DHEZHANG_ADB_WINDOWS_DIR="$adb_dir" \
    -DHEZHANG_QRENCODE_PREFIX="$qrencode" >/dev/null
cmake --build --preset windows

# ---- package ---------------------------------------------------------------------------------
out=$root/build/windows/build
pkg=$root/build/windows/package
mingw_gcc=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
mingw_lib=/usr/x86_64-w64-mingw32/lib
runtime=("$mingw_gcc/libstdc++-6.dll" "$mingw_gcc/libgcc_s_seh-1.dll" "$mingw_lib/libwinpthread-1.dll")
rm -rf "$pkg"
mkdir -p "$pkg/platforms" "$pkg/styles" "$pkg/data/assets/images" "$pkg/platform-tools"
cp "$out/bin/hezhang_auto_assistant.exe" "$out/bin/libhezhang_engine.dll" "$pkg/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "${runtime[@]}" "$pkg/"
cp "$qrencode/bin/libqrencode.dll" "$pkg/"
cp "$qt/plugins/platforms/qwindows.dll" "$pkg/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$pkg/styles/"
cp "$out/bin/data/app.so" "$pkg/data/"
cp "$out"/bin/data/assets/images/*.png "$pkg/data/assets/images/"
# The adb files exactly as the digest table saw them.
cp "$out/bin/platform-tools/adb.exe" "$out/bin/platform-tools/AdbWinApi.dll" \
   "$out/bin/platform-tools/AdbWinUsbApi.dll" "$pkg/platform-tools/"
find "$pkg" -name '*.dll' -o -name '*.exe' -o -name '*.so' | grep -v platform-tools |
    xargs x86_64-w64-mingw32-strip --strip-unneeded
if [ "$test_package" = 1 ]; then
    # The fake adb is a Qt program: it needs QtCore and the runtime beside it.
    cp "$pkg/Qt6Core.dll" "$pkg/libstdc++-6.dll" "$pkg/libgcc_s_seh-1.dll" "$pkg/libwinpthread-1.dll" \
        "$pkg/platform-tools/"
    echo "TEST PACKAGE: platform-tools holds the project's fake adb, not Android's adb." \
        >"$pkg/TEST-PACKAGE.txt"
fi

# Licence notices: LICENSES\ (one file per component) and THIRD-PARTY-NOTICES.txt.
tools/windows/notices.sh "$pkg" "$adb_dir" "$qt" "$version" "$qrencode"

# The zip holds one folder, so that "extract here" does not spill files. Names as UTF-8 (the
# archive flags them so), whatever the caller's locale.
zip=$root/build/windows/hezhang_auto_assistant-$version-windows-x64.zip
zip_root=$root/build/windows/zip-root
rm -rf "$zip" "$zip_root"
mkdir -p "$zip_root"
cp -al "$pkg" "$zip_root/禾账 Ridi 助手"
(cd "$zip_root" && LC_ALL=C.UTF-8 cmake -E tar cf "$zip" --format=zip -- "禾账 Ridi 助手")
rm -rf "$zip_root"

# The setup program (NSIS): per-user install, shortcuts, an uninstaller.
setup=$root/build/windows/hezhang_auto_assistant-$version-setup.exe
rm -f "$setup"
tools/windows/make-installer.sh "$pkg" "$version" "$setup"
say "package: $pkg ($(du -sh "$pkg" | cut -f1)); zip: $zip ($(du -h "$zip" | cut -f1));" \
    "setup: $setup ($(du -h "$setup" | cut -f1))"
[ "$test_package" = 1 ] && say "TEST package (fake adb): set HEZHANG_ADB_WINDOWS_DIR for the real one"
say "done in $(( $(date +%s) - started )) s"
