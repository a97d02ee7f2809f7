#!/usr/bin/env bash
# Renders the gallery and refreshes the two contact sheets in docs/images, reduced to 256
# colours so that they stay small. Needs a built hezhang_gallery and ImageMagick.
# Usage: tools/gallery/update-docs-images.sh [BUILD_DIR]   (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build/default}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=offscreen LANG=zh_CN.UTF-8 "$build_dir/bin/hezhang_gallery" "$out"
mkdir -p docs/images
for palette in light dark; do
    convert "$out/contact-$palette.png" -dither None -colors 256 "PNG8:docs/images/design-$palette.png"
done
ls -l docs/images/design-light.png docs/images/design-dark.png

# The dialogs on a sheet of their own.
dialogs=$(mktemp -d)
trap 'rm -rf "$out" "$dialogs"' EXIT
QT_QPA_PLATFORM=offscreen LANG=zh_CN.UTF-8 "$build_dir/bin/hezhang_gallery" "$dialogs" \
    --scene dialog-log-960 --scene dialog-log-empty --scene tutorial-960 --scene tutorial-600
for palette in light dark; do
    convert "$dialogs/contact-$palette.png" -dither None -colors 256 "PNG8:docs/images/dialogs-$palette.png"
done
ls -l docs/images/dialogs-light.png docs/images/dialogs-dark.png
