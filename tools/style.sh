#!/usr/bin/env bash
# The house style beyond clang-format: braces on every if / else / for / while body, app/
# includes by rooted path, the k prefix on named constants.
#
#   tools/style.sh --check [PATH...]   lists every drift; exit 1 when there is any (fast: no
#                                      compiler, well under a second of CPU for the tree)
#   tools/style.sh --fix [PATH...]     adds the braces, roots the includes, formats what it
#                                      changed; then lists what is left, which is only
#                                      constants to rename by hand
#
# PATH is a file or folder (default: every C++ source git knows). CTest's style_clean runs the
# check over the whole tree.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
shift || true
case "$mode" in
--check)
    exec python3 tools/style.py check "$@"
    ;;
--fix)
    python3 tools/style.py fix "$@"
    git ls-files -m -- '*.cpp' '*.h' | xargs -r clang-format -i
    exec python3 tools/style.py check "$@"
    ;;
*)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
