#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/fetch-adb34.sh # adb 34 (it pairs) for the wireless-debugging tests, into build/adb34
# A compiler cache makes repeated runs of this script (and CI on a machine that built before) fast.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
fi
cmake --preset default
cmake --build --preset default
ctest --preset default

# The core, the phone link, the parsers and the console driver once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, in their own build folder.
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize

# The Debian package from the release build: lintian, desktop-file-validate, then installed with
# apt-get, started, and purged.
tools/test-deb.sh

# The Windows package, cross-built with MinGW (Qt for Windows comes from the cache), and its
# checks under Wine: a separate step after the Linux tests. Then the setup program: install,
# start and remove under Wine.
tools/windows/build.sh
tools/windows/test.sh
tools/windows/test-installer.sh
