#!/usr/bin/env bash
# The house style beyond clang-format: braces on every if / else / for / while body, app/
# includes by rooted path, the k prefix on named constants.
#
#   tools/style.sh --check [PATH...]   lists every drift; exit 1 when there is any (fast: no
#                                      compiler, well under a second of CPU for the tree)
#   tools/style.sh --fix [PATH...]     adds the braces (clang-tidy over the compile database of
#                                      build/default, so configure first), roots the includes,
#                                      formats what it changed; then lists what is left, which
#                                      is only constants to rename by hand
#
# PATH is a file or folder (default: every C++ source git knows). CTest's style_clean runs the
# check over the folders already converted.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
shift || true
case "$mode" in
--check)
    exec python3 tools/style.py check "$@"
    ;;
--fix)
    db=build/default
    [ -f "$db/compile_commands.json" ] || { echo "configure first: cmake --preset default" >&2; exit 2; }
    # Generated headers (moc, digest tables) must exist for clang-tidy to parse the sources.
    cmake --build --preset default --target hezhang_adb_digests >/dev/null
    paths=("$@")
    [ ${#paths[@]} -gt 0 ] || paths=(.)
    # The translation units of the database under the given paths; headers follow through
    # HeaderFilterRegex in .clang-tidy, each fix applied once.
    units=$(python3 - "$db/compile_commands.json" "${paths[@]}" <<'PY'
import json, os, sys
db, paths = sys.argv[1], [os.path.abspath(p) for p in sys.argv[2:]]
root = os.getcwd()
seen = set()
for entry in json.load(open(db)):
    f = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
    if f.startswith(os.path.join(root, "build")) or f in seen:
        continue
    if any(f == p or f.startswith(p.rstrip("/") + "/") for p in paths):
        seen.add(f)
        print(f)
PY
)
    if [ -n "$units" ]; then
        # Fixes in a header are limited to the paths asked for.
        filter="^$(pwd)/($(printf '%s\n' "${paths[@]}" | sed -e 's|^\./||' -e 's|^\.$|.*|' -e 's|/$||' | paste -sd'|'))"
        run-clang-tidy -quiet -fix -p "$db" -j "${STYLE_JOBS:-2}" \
            -header-filter="$filter" $units >/dev/null
    fi
    python3 tools/style.py includes "${paths[@]}"
    git ls-files -m -- '*.cpp' '*.h' | xargs -r clang-format -i
    python3 tools/style.py check "${paths[@]}" || true
    ;;
*)
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
