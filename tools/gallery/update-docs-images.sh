#!/usr/bin/env bash
# Renders the gallery and refreshes the contact sheets in docs/images, reduced to 256 colours
# so that they stay small: design-<light|dark>.png (the design system) and
# screen-<light|dark>.png (the assistant screen in every stage, at 960 px, half size).
# Needs a built hezhang_gallery and ImageMagick.
# Usage: tools/gallery/update-docs-images.sh [BUILD_DIR]   (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build/default}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen LANG=zh_CN.UTF-8
"$build_dir/bin/hezhang_gallery" "$out/design" --skip-prefix screen-
"$build_dir/bin/hezhang_gallery" "$out/screen" --prefix screen-
mkdir -p docs/images
for palette in light dark; do
    convert "$out/design/contact-$palette.png" -dither None -colors 256 "PNG8:docs/images/design-$palette.png"
    # One tile per stage and variant, in name order.
    tiles=()
    for f in "$out"/screen/screen-*-"$palette"-960@1x.png; do
        tiles+=("$f")
    done
    montage "${tiles[@]}" -tile 4x -geometry 480x+6+6 -background '#d6d6db' "$out/screen-$palette.png"
    convert "$out/screen-$palette.png" -dither None -colors 256 "PNG8:docs/images/screen-$palette.png"
done
ls -l docs/images/design-*.png docs/images/screen-*.png

# The dialogs on a sheet of their own.
dialogs=$(mktemp -d)
trap 'rm -rf "$out" "$dialogs"' EXIT
QT_QPA_PLATFORM=offscreen LANG=zh_CN.UTF-8 "$build_dir/bin/hezhang_gallery" "$dialogs" \
    --scene dialog-log-960 --scene dialog-log-empty --scene tutorial-960 --scene tutorial-600
for palette in light dark; do
    convert "$dialogs/contact-$palette.png" -dither None -colors 256 "PNG8:docs/images/dialogs-$palette.png"
done
ls -l docs/images/dialogs-light.png docs/images/dialogs-dark.png
