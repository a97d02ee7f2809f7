#!/usr/bin/env bash
# Builds the setup program from a package folder laid out as shipped:
#
#   tools/windows/make-installer.sh PACKAGE_DIR VERSION OUTPUT.exe
#
# VERSION looks like 1.0.3+4. The installer script (installer.nsi) gets the package's files as a
# generated include that names every file: the uninstaller deletes exactly those, never a folder
# with whatever is in it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
pkg=$(cd "${1:?usage: make-installer.sh PACKAGE_DIR VERSION OUTPUT.exe}" && pwd)
version=${2:?version}
out=${3:?output}
case $out in /*) ;; *) out=$PWD/$out ;; esac

die() { echo "make-installer: $*" >&2; exit 1; }
command -v makensis >/dev/null || die "makensis is missing (apt-get install nsis)"

# The version block wants four numbers.
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)\+([0-9]+)$ ]] || die "version '$version' is not N.N.N+N"
quad="${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.${BASH_REMATCH[3]}.${BASH_REMATCH[4]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/hezhang-nsis.XXXXXX")
trap 'rm -rf "$work"' EXIT
files=$work/files.nsh

# A name NSIS would read as a variable or a quote cannot be listed safely: refuse it.
while IFS= read -r -d '' path; do
    case $path in *'"'* | *'$'* | *'`'* | *\\*) die "unsupported character in '$path'" ;; esac
done < <(find "$pkg" -print0)
[ -f "$pkg/hezhang_auto_assistant.exe" ] || die "$pkg holds no hezhang_auto_assistant.exe"
[ ! -e "$pkg/uninstall.exe" ] || die "$pkg must not hold uninstall.exe (the setup writes it)"

winrel() { local p=${1#./}; echo "${p//\//\\}"; }
{
    echo '!macro HEZHANG_INSTALL_FILES'
    while IFS= read -r dir; do
        if [ "$dir" = . ]; then
            echo '    SetOutPath "$INSTDIR"'
        else
            echo "    SetOutPath \"\$INSTDIR\\$(winrel "$dir")\""
        fi
        while IFS= read -r file; do
            echo "    File \"$pkg/${file#./}\""
        done < <(cd "$pkg" && find "$dir" -mindepth 1 -maxdepth 1 -type f | LC_ALL=C sort)
    done < <(cd "$pkg" && find . -type d | LC_ALL=C sort)
    echo '!macroend'
    echo
    echo '!macro HEZHANG_REMOVE_FILES'
    while IFS= read -r file; do
        echo "    Delete \"\$INSTDIR\\$(winrel "$file")\""
    done < <(cd "$pkg" && find . -type f | LC_ALL=C sort)
    # Deepest folders first; each goes only when nothing else is left in it.
    while IFS= read -r dir; do
        echo "    RMDir \"\$INSTDIR\\$(winrel "$dir")\""
    done < <(cd "$pkg" && find . -mindepth 1 -type d | LC_ALL=C sort -r)
    echo '!macroend'
} >"$files"

# HEZHANG_NSIS_FAST=1: quick compression, for setup programs the tests build on the fly.
fast=()
[ "${HEZHANG_NSIS_FAST:-0}" = 1 ] && fast=(-DFAST_COMPRESSION)
mkdir -p "$(dirname "$out")"
makensis -V2 "${fast[@]}" -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION_QUAD="$quad" -DFILES="$files" \
    -DICON="$root/host/resources/app.ico" -DOUTFILE="$out" "$here/installer.nsi"
