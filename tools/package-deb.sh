#!/usr/bin/env bash
# Builds the Debian package build/deb/hezhang-auto-assistant_<version>_amd64.deb from the release
# build (the `release` preset, product targets only) and checks it with lintian and
# desktop-file-validate.
#
#   tools/package-deb.sh
#
# Layout: /usr/lib/hezhang-auto-assistant/ holds the launcher, the engine, data/ and
# platform-tools/adb (the copy the digest table was generated from); /usr/bin has a wrapper;
# the desktop entry, hicolor icons, manual page and copyright go to their usual places.
# Depends: the shared libraries as dpkg-shlibdeps finds them (Qt, and the Android libraries the
# adb copy links), Qt's platform plugins (loaded at run time, so no linker sees them) and
# android-sdk-platform-tools-common for the udev rules that let a logged-in user reach a phone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$(date +%s)

name=hezhang-auto-assistant
version=1.0.3+4
arch=$(dpkg --print-architecture)
out=$root/build/deb
# Staged as debian/<package> below a scratch folder: dpkg-shlibdeps then takes the private
# libraries it finds there (the engine) for part of this package.
work=$out/work
stage=$work/debian/$name
deb=$out/${name}_${version}_${arch}.deb
private=/usr/lib/$name

say() { echo "package-deb: $*"; }
die() { echo "package-deb: $*" >&2; exit 1; }

tools/install-deps.sh

# ---- the release build of the product -----------------------------------------------------------
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
fi
cmake --preset release >/dev/null
# The launcher pulls in the engine and the application library (with the adb copy).
cmake --build --preset release --target hezhang_auto_assistant
build_done=$(date +%s)

# ---- the tree as installed ----------------------------------------------------------------------
rm -rf "$out"
mkdir -p "$stage"
DESTDIR=$stage cmake --install build/release --prefix /usr --strip >/dev/null

# The shipped adb is the file the digest table was made from.
cmp -s "$root/build/release/bin/platform-tools/adb" "$stage$private/platform-tools/adb" ||
    die "the staged adb differs from the one the digest table was generated from"

install -D -m 0755 tools/debian/$name "$stage/usr/bin/$name"
install -D -m 0644 tools/debian/$name.desktop "$stage/usr/share/applications/$name.desktop"
install -d "$stage/usr/share/man/man1"
gzip -9n <tools/debian/$name.1 >"$stage/usr/share/man/man1/$name.1.gz"

# Icons from the logo's sources: the detailed mark from 32 px up, the pixel-grid variant at 16 px
# (as in the Windows icon), and the SVG itself.
icons=$stage/usr/share/icons/hicolor
for size in 256 128 64 48 32 16; do
    svg=assets/src/hezhang_auto_assistant_logo.svg
    [ "$size" = 16 ] && svg=assets/src/hezhang_auto_assistant_logo_small.svg
    install -d "$icons/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" --format png "$svg" \
        --output "$icons/${size}x${size}/apps/$name.png"
done
install -D -m 0644 assets/src/hezhang_auto_assistant_logo.svg "$icons/scalable/apps/$name.svg"

doc=$stage/usr/share/doc/$name
install -d "$doc"
adb_version=$(dpkg-query -W -f='${Version}' adb)
sed "s/@ADB_VERSION@/$adb_version/" tools/debian/copyright >"$doc/copyright"
gzip -9n <tools/debian/changelog >"$doc/changelog.gz"
gzip -9n </usr/share/doc/adb/copyright >"$doc/copyright.adb.gz"
zcat /usr/share/doc/adb/NOTICE.gz | gzip -9n >"$doc/NOTICE.adb.gz"
install -D -m 0644 tools/debian/lintian-overrides "$stage/usr/share/lintian/overrides/$name"

# ---- control ---------------------------------------------------------------------------------------
# dpkg-shlibdeps reads a debian/control: a minimal one beside the staged tree.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/debian/control"
elves=()
while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] && elves+=("${f#"$work"/}")
done < <(find "$stage$private" -type f -print0)
shlibs=$(cd "$work" && dpkg-shlibdeps -O "${elves[@]}" 2>"$out/shlibdeps.log") ||
    { cat "$out/shlibdeps.log" >&2; die "dpkg-shlibdeps failed"; }
shlibs=${shlibs#shlibs:Depends=}

install -d "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: $arch
Maintainer: Corvanta <support@corvanta.com>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $shlibs, qt6-qpa-plugins, android-sdk-platform-tools-common
Recommends: fonts-noto-cjk
Section: utils
Priority: optional
Description: 禾账 Ridi 助手: prepares an Android phone for the Hezhang app
 A desktop assistant with a Simplified-Chinese interface. With the phone
 plugged in over USB and USB debugging allowed, it finds the phone with its
 own copy of adb, checks that the bookkeeping app com.corvanta.hezhang is
 installed, grants it android.permission.WRITE_SECURE_SETTINGS, verifies
 the grant, can revoke it, and keeps a masked diagnostic log for support.
EOF

find "$stage" -type d -exec chmod 0755 {} +
dpkg-deb --build --root-owner-group -Zxz "$stage" "$deb" >/dev/null
rm -rf "$work"

# ---- checks ----------------------------------------------------------------------------------------
desktop-file-validate tools/debian/$name.desktop || die "desktop-file-validate failed"
lintian_out=$(lintian --fail-on error "$deb") || { echo "$lintian_out" >&2; die "lintian reports errors"; }
[ -n "$lintian_out" ] && echo "$lintian_out" | sed 's/^/    lintian: /'

say "$deb ($(du -h "$deb" | cut -f1)); Depends: $shlibs, qt6-qpa-plugins, android-sdk-platform-tools-common"
say "release build $((build_done - started)) s, package $(($(date +%s) - build_done)) s"
