#!/usr/bin/env bash
# Writes the third-party notices into a Windows package folder: LICENSES\ (one file per shipped
# component: its copyright, licence texts and where its source is) and a short
# THIRD-PARTY-NOTICES.txt. The texts come from this machine's Debian packages (their copyright
# files and /usr/share/common-licenses), the ones the shipped files were built from.
#
#   tools/windows/notices.sh PACKAGE_DIR ADB_DIR QT_PREFIX VERSION QRENCODE_PREFIX
#
# ADB_DIR is the folder the adb files came from: a NOTICE.txt there (as in Android's
# platform-tools) is used; without one, the NOTICE of Debian's adb (the same source) stands in.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pkg=${1:?usage: notices.sh PACKAGE_DIR ADB_DIR QT_PREFIX VERSION}
adb_dir=${2:?adb folder}
qt=${3:?Qt prefix}
version=${4:?version}
qrencode=${5:?libqrencode prefix (build-qrencode.sh)}

die() { echo "notices: $*" >&2; exit 1; }
licenses=/usr/share/common-licenses
need() { [ -r "$1" ] || die "missing $1 (install the Debian package that holds it)"; }
for f in "$licenses/LGPL-3" "$licenses/GPL-3" "$licenses/LGPL-2.1" "$licenses/Apache-2.0" \
         /usr/share/doc/libqt6core6/copyright \
         /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright \
         /usr/share/doc/mingw-w64-x86-64-dev/copyright /usr/share/doc/adb/copyright \
         /usr/share/doc/adb/NOTICE.gz /usr/share/doc/libqrencode4/copyright \
         "$qrencode/hezhang-qrencode-source.txt"; do
    need "$f"
done

source_of() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }
binary_of() { dpkg-query -W -f='${Package} ${Version}' "$1"; }

# The Qt source the libraries were built from: recorded by build-qt.sh; the seed tarball's is
# the one its README names.
qt_source="qt6-base 6.4.2+dfsg-10"
[ -f "$qt/hezhang-qt-source.txt" ] && qt_source=$(cat "$qt/hezhang-qt-source.txt")
qt_upstream=${qt_source#* }
qt_upstream=${qt_upstream%%+*}

out=$pkg/LICENSES
rm -rf "$out"
mkdir -p "$out"

section() { printf '\n\n%s\n%s\n\n' "$1" "$(printf '=%.0s' $(seq ${#1}))"; }

# ---- Qt ------------------------------------------------------------------------------------------
{
    cat <<EOF
Qt $qt_upstream (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll,
styles\\qwindowsvistastyle.dll)

Copyright (C) The Qt Company Ltd. and other contributors.

These libraries are used under the GNU Lesser General Public License version 3 (LGPL-3.0),
whose text follows below together with the GNU General Public License version 3 it builds on.
The program loads them as separate DLLs: you may replace them with your own build of Qt 6.4.

Source code
  The libraries were built from Debian's source package ${qt_source%% *}, version ${qt_source#* }
  (Debian 12: "apt-get source ${qt_source%% *}=${qt_source#* }"; also at
  https://snapshot.debian.org/package/${qt_source%% *}/${qt_source#* }/), cross-compiled for
  64-bit Windows with Debian's MinGW-w64, with the changes listed under "Changes" below.

Changes
  1. Debian's repack of the source leaves out src/3rdparty/wintab. The files wintab.h and
     pktdef.h there were taken from Wine (Debian's libwine-dev, LGPL-2.1-or-later; its licence
     text is at the end of this file), with these lines put in front of wintab.h:

EOF
    sed -n "/<<'SHIM'/,/^SHIM\$/p" "$here/build-qt.sh" | sed '1d;$d' | sed 's/^/       /'
    echo
    n=2
    for fix in "$here"/qt-fixes/*.diff; do
        echo "  $n. $(basename "$fix"):"
        echo
        sed 's/^/       /' "$fix"
        echo
        n=$((n + 1))
    done
    section "Copyright and licences of the Qt source, including the third-party code it bundles (Debian's copyright file of ${qt_source%% *})"
    cat /usr/share/doc/libqt6core6/copyright
    section "GNU Lesser General Public License, version 3"
    cat "$licenses/LGPL-3"
    section "GNU General Public License, version 3"
    cat "$licenses/GPL-3"
    section "GNU Lesser General Public License, version 2.1 (the Wine headers)"
    cat "$licenses/LGPL-2.1"
} >"$out/Qt.txt"

# ---- the MinGW-w64 runtime -----------------------------------------------------------------------
{
    cat <<EOF
MinGW-w64 runtime (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll)

libstdc++-6.dll and libgcc_s_seh-1.dll are GCC's C++ and support runtime libraries, from
Debian's $(binary_of gcc-mingw-w64-x86-64-posix-runtime) (source package
$(source_of gcc-mingw-w64-x86-64-posix-runtime)). Copyright (C) Free Software Foundation, Inc.
They are licensed under the GNU General Public License version 3 or later with the GCC Runtime
Library Exception, version 3.1 (both texts below; the exception is in the copyright file).

libwinpthread-1.dll is winpthreads of the MinGW-w64 project, from Debian's
$(binary_of mingw-w64-x86-64-dev) (source package $(source_of mingw-w64-x86-64-dev)).
Copyright (c) 2011-2016 mingw-w64 project; pthread.h Copyright (c) 2010 Lockless Inc.
Licensed under the MIT (expat) licence and the BSD-3-clause licence of Lockless Inc. The MinGW-w64
start-up code linked into each .exe and .dll is under the licences of the mingw-w64 copyright
file below (mostly ZPL-2.1 and public domain).

Source code: the Debian source packages named above (Debian 12: "apt-get source NAME=VERSION").
EOF
    section "Debian's copyright file of $(source_of gcc-mingw-w64-x86-64-posix-runtime) (GCC, with the GCC Runtime Library Exception)"
    cat /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
    section "Debian's copyright file of $(source_of mingw-w64-x86-64-dev) (winpthreads and the start-up code)"
    cat /usr/share/doc/mingw-w64-x86-64-dev/copyright
    section "GNU General Public License, version 3"
    cat "$licenses/GPL-3"
} >"$out/MinGW-w64-runtime.txt"

# ---- adb ---------------------------------------------------------------------------------------
{
    cat <<EOF
Android Debug Bridge (platform-tools\\adb.exe, AdbWinApi.dll, AdbWinUsbApi.dll)

Copyright (C) The Android Open Source Project.
Licensed under the Apache License, Version 2.0 (text below). Its NOTICE follows.
Source code: https://android.googlesource.com/platform/packages/modules/adb and
https://android.googlesource.com/platform/development (the USB driver interface DLLs).
EOF
    if [ -f "$pkg/TEST-PACKAGE.txt" ]; then
        echo
        echo "This is a TEST package: platform-tools holds the project's stand-in, not Android's adb."
    fi
    if [ -f "$adb_dir/NOTICE.txt" ]; then
        section "NOTICE (from the platform-tools the adb files came from)"
        cat "$adb_dir/NOTICE.txt"
    else
        section "NOTICE (of Debian's $(binary_of adb), built from the same source)"
        zcat /usr/share/doc/adb/NOTICE.gz
    fi
    section "Apache License, Version 2.0"
    cat "$licenses/Apache-2.0"
} >"$out/adb.txt"

# ---- libqrencode -----------------------------------------------------------------------------
qrencode_source=$(head -n1 "$qrencode/hezhang-qrencode-source.txt")
qrencode_origin=$(sed -n 2p "$qrencode/hezhang-qrencode-source.txt")
[ -n "$qrencode_origin" ] || qrencode_origin="Debian's source package $qrencode_source"
qrencode_version=${qrencode_source#* }
qrencode_upstream=${qrencode_version%%-*}
{
    cat <<EOF
libqrencode $qrencode_upstream (libqrencode.dll)

Copyright (C) 2006-2017 Kentaro Fukuchi, and the others named in the copyright file below.

This library is used under the GNU Lesser General Public License version 2.1 or later
(LGPL-2.1-or-later), whose text follows below. The program loads it as a separate DLL: you may
replace it with your own build of libqrencode 4.

Source code
  The library was built, unchanged, from
  $qrencode_origin
  (Debian 12: "apt-get source qrencode=$qrencode_version"; also at
  https://snapshot.debian.org/package/qrencode/$qrencode_version/ and
  https://fukuchi.org/works/qrencode/), cross-compiled for 64-bit Windows with Debian's
  MinGW-w64 (CMake, BUILD_SHARED_LIBS=ON, WITH_TOOLS=OFF).
EOF
    section "Debian's copyright file of libqrencode4"
    cat /usr/share/doc/libqrencode4/copyright
    section "GNU Lesser General Public License, version 2.1"
    cat "$licenses/LGPL-2.1"
} >"$out/libqrencode.txt"

# ---- the short overview --------------------------------------------------------------------------
cat >"$pkg/THIRD-PARTY-NOTICES.txt" <<EOF
禾账 Ridi 助手 $version: third-party software

This program ships the following third-party software. The folder LICENSES holds, for each,
its copyright notices, the full licence texts and where its source code is.

- Qt $qt_upstream: LGPL-3.0, see LICENSES\\Qt.txt
  Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll,
  styles\\qwindowsvistastyle.dll
- MinGW-w64 runtime: see LICENSES\\MinGW-w64-runtime.txt
  libstdc++-6.dll, libgcc_s_seh-1.dll: GPL-3.0-or-later with the GCC Runtime Library Exception
  libwinpthread-1.dll: MIT and BSD-3-Clause
- Android Debug Bridge: Apache-2.0, see LICENSES\\adb.txt
  platform-tools\\adb.exe, AdbWinApi.dll, AdbWinUsbApi.dll
- libqrencode $qrencode_upstream: LGPL-2.1-or-later, see LICENSES\\libqrencode.txt
  libqrencode.dll

The program's icon and logo are Corvanta's own work. No font is shipped: the program uses the
fonts of Windows. The setup program and uninstall.exe are made with NSIS (zlib/libpng licence).
EOF

# Windows line ends, so that every editor shows the texts as they are.
for f in "$out"/*.txt "$pkg/THIRD-PARTY-NOTICES.txt"; do
    sed -i 's/\r$//; s/$/\r/' "$f"
done
