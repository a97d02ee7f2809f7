#!/usr/bin/env bash
# Fetches adb 34 (it has `pair` and `mdns`) from bookworm-backports for the tests that pair a
# simulated phone, and unpacks it with its Android libraries into one folder of the build:
#
#   tools/fetch-adb34.sh [DEST]        (default: build/adb34)
#
# The binary is DEST/usr/lib/android-sdk/platform-tools/adb; it runs with
# LD_LIBRARY_PATH=DEST/usr/lib/x86_64-linux-gnu/android. apt runs with a private sources list,
# package lists and cache, so the system's apt configuration and its adb stay as they are. A
# folder that is already complete is left alone. Exit 1 (and no folder) when the archive
# cannot be reached: the pairing tests then skip.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=${1:-build/adb34}
version=1:34.0.5-12~bpo12+1
stamp="$dest/.fetched"

if [ -f "$stamp" ] && [ -x "$dest/usr/lib/android-sdk/platform-tools/adb" ]; then
    exit 0
fi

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
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
echo "deb [signed-by=$keyring] $archive bookworm-backports main" >"$work/sources.list"
apt_private=(-o "Dir::Etc::sourcelist=$work/sources.list" -o "Dir::Etc::sourceparts=-"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Get::List-Cleanup=0"
    -o "Debug::NoLocking=1")
# Root's downloads would otherwise go through the _apt user, who cannot write the private folders.
[ "$(id -u)" -eq 0 ] && apt_private+=(-o "APT::Sandbox::User=root")

echo "fetch-adb34: adb $version from $archive bookworm-backports"
if ! apt-get -qq "${apt_private[@]}" update; then
    echo "fetch-adb34: the archive cannot be reached" >&2
    exit 1
fi

# adb, then every android-lib* package it needs (and those need), all from backports.
wanted=(adb)
fetched=()
while [ ${#wanted[@]} -gt 0 ]; do
    name=${wanted[0]}
    wanted=("${wanted[@]:1}")
    case " ${fetched[*]} " in *" $name "*) continue ;; esac
    (cd "$work/debs" && apt-get -qq "${apt_private[@]}" download "$name/bookworm-backports")
    fetched+=("$name")
    deb=$(ls "$work/debs/${name}_"*.deb)
    for dep in $(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | awk '{ print $1 }' | sed 's/:any$//'); do
        case "$dep" in android-lib*) wanted+=("$dep") ;; esac
    done
done

adb_deb=$(ls "$work/debs/adb_"*.deb)
got=$(dpkg-deb -f "$adb_deb" Version)
if [ "$got" != "$version" ]; then
    echo "fetch-adb34: backports has adb $got, expected $version" >&2
    exit 1
fi

rm -rf "$dest" "$dest.partial"
mkdir -p "$dest.partial"
for deb in "$work/debs"/*.deb; do
    dpkg -x "$deb" "$dest.partial"
done
mv "$dest.partial" "$dest"
printf '%s\n' "${fetched[@]}" >"$stamp"
LD_LIBRARY_PATH="$dest/usr/lib/x86_64-linux-gnu/android" \
    "$dest/usr/lib/android-sdk/platform-tools/adb" version 2>/dev/null | sed -n 2p || true
echo "fetch-adb34: unpacked into $dest"
