#!/usr/bin/env bash
# Cross-builds libqrencode for Windows (MinGW-w64, posix threads, a DLL) from Debian's own
# qrencode source package and installs it into the folder given as the only argument:
# bin/libqrencode.dll, lib/libqrencode.dll.a, include/qrencode.h, and hezhang-qrencode-source.txt
# naming the source package and version (for the notices). A minute on 2 cores.
#
#   tools/windows/build-qrencode.sh INSTALL_DIR
#
# The source comes through apt with a private sources list (a deb-src line for the archive the
# system already uses), package lists and cache: the system's apt configuration is left alone.
set -euo pipefail
prefix=${1:?usage: build-qrencode.sh INSTALL_DIR}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# The archive (and its key) that the system's sources already name for bookworm.
archive=
keyring=
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    read -r archive keyring < <(awk '
        /^URIs:/ { uri = $2 } /^Suites:/ { suites = $0 } /^Signed-By:/ { key = $2 }
        /^$/ { if (suites ~ /[ ]bookworm([ ]|$)/ && uri != "") { print uri, key; done = 1; exit }
               uri = ""; suites = ""; key = "" }
        END { if (!done && suites ~ /[ ]bookworm([ ]|$)/ && uri != "") print uri, key }
    ' /etc/apt/sources.list.d/debian.sources) || true
fi
if [ -z "$archive" ] && [ -f /etc/apt/sources.list ]; then
    archive=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list)
fi
archive=${archive:-http://deb.debian.org/debian}
keyring=${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
echo "deb-src [signed-by=$keyring] $archive bookworm main" >"$work/sources.list"
apt_private=(-o "Dir::Etc::sourcelist=$work/sources.list" -o "Dir::Etc::sourceparts=-"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=1")
[ "$(id -u)" -eq 0 ] && apt_private+=(-o "APT::Sandbox::User=root")
apt-get -qq "${apt_private[@]}" update
# apt checks each file it fetches against the signed index. Some mirrors lack the small Debian
# tarball (packaging only); then the upstream tarball that the source package ships is used,
# checked against the .dsc.
(cd "$work/src" && apt-get -qq "${apt_private[@]}" source --download-only qrencode) ||
    echo "build-qrencode: not every file of the source package came; using its upstream tarball"
dsc=$(ls "$work/src"/qrencode_*.dsc)
version=$(sed -n 's/^Version: //p' "$dsc" | head -n1)
if ls "$work/src"/qrencode_*.debian.tar.* >/dev/null 2>&1; then
    dpkg-source --no-check -x "$dsc" "$work/src/qrencode" >/dev/null
    origin="Debian's source package qrencode $version"
else
    orig=$(ls "$work/src"/qrencode_*.orig.tar.*)
    sum=$(sha256sum "$orig" | cut -d' ' -f1)
    grep -q "^ $sum [0-9]* $(basename "$orig")\$" "$dsc" ||
        { echo "build-qrencode: $(basename "$orig") does not match $(basename "$dsc")" >&2; exit 1; }
    mkdir -p "$work/src/qrencode"
    tar -xf "$orig" -C "$work/src/qrencode" --strip-components=1
    origin="$(basename "$orig"), the upstream source of Debian's source package qrencode $version"
fi

# The library alone (no command-line tool, so no libpng), as a DLL: libqrencode is LGPL-2.1, and
# a DLL beside the program is a part the user can replace.
cmake -S "$work/src/qrencode" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=ON -DWITH_TOOLS=OFF -DWITH_TESTS=OFF -Wno-dev >/dev/null
cmake --build "$work/build" -j"${HEZHANG_QRENCODE_JOBS:-2}" >/dev/null
rm -rf "$prefix"
cmake --install "$work/build" >/dev/null
# Its install rules put the DLL beside the import library; Windows programs keep DLLs in bin.
if [ -f "$prefix/lib/libqrencode.dll" ]; then
    mkdir -p "$prefix/bin"
    mv "$prefix/lib/libqrencode.dll" "$prefix/bin/"
fi
rm -rf "$prefix/share/man"
printf 'qrencode %s\n%s\n' "$version" "$origin" >"$prefix/hezhang-qrencode-source.txt"
[ -f "$prefix/bin/libqrencode.dll" ] || { echo "build-qrencode: no libqrencode.dll" >&2; exit 1; }
echo "build-qrencode: qrencode $version for Windows in $prefix"
