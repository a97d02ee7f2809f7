#!/usr/bin/env bash
# Installs what is missing, builds and starts the assistant.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
echo "The window is not built yet: starting the console driver (hezhang_cli) with the bundled adb."
echo "Type commands (detect, select N, repair, revoke, quit); each change is printed as one JSON line."
exec build/default/bin/hezhang_cli "$@"
