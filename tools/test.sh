#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each part's time, printed as it ends and once more at the end (the README quotes them).
times=()
started=$SECONDS
part() {
    local name=$1 begin=$SECONDS
    shift
    "$@"
    times+=("$(printf '%5d s  %s' $((SECONDS - begin)) "$name")")
    echo "== $name: $((SECONDS - begin)) s"
}
summary() {
    echo "== times"
    printf '%s\n' "${times[@]}"
    echo "$(printf '%5d s  %s' $((SECONDS - started)) "in all")"
}
trap summary EXIT

part "packages" tools/install-deps.sh
part "adb 34" tools/fetch-adb34.sh # adb 34 (it pairs) for the wireless-debugging tests, into build/adb34
# A compiler cache makes repeated runs of this script (and CI on a machine that built before) fast.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
fi
part "default: configure" cmake --preset default
part "default: build" cmake --build --preset default
part "default: tests" ctest --preset default

# The core, the phone link, the parsers and the console driver once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, in their own build folder.
part "sanitize: configure" cmake --preset sanitize
part "sanitize: build" cmake --build --preset sanitize
part "sanitize: tests" ctest --preset sanitize

# The Debian package from the release build: lintian, desktop-file-validate, then installed with
# apt-get, started, and purged.
part "Debian package" tools/test-deb.sh

# The Windows package, cross-built with MinGW (Qt for Windows comes from the cache), and its
# checks under Wine: a separate step after the Linux tests. Then the setup program: install,
# start and remove under Wine.
part "Windows: build" tools/windows/build.sh
part "Windows: tests under Wine" tools/windows/test.sh
part "Windows: setup program" tools/windows/test-installer.sh
