#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default

# The core, the phone link, the parsers and the console driver once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, in their own build folder.
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
