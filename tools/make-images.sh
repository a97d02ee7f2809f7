#!/usr/bin/env bash
# Renders the logo bitmaps and the Windows icon from the SVG sources in assets/src.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert and identify.
# The outputs are committed; run this again after changing an SVG.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in rsvg-convert convert identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "make-images: $tool is missing (apt-get install librsvg2-bin imagemagick)" >&2
        exit 1
    fi
done

src=assets/src
mark=$src/hezhang_auto_assistant_logo.svg
small=$src/hezhang_auto_assistant_logo_small.svg
logo=assets/images/hezhang_auto_assistant_logo
icon=host/resources/app.ico

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render SVG SIZE OUT: an 8-bit RGBA PNG, exactly SIZE x SIZE.
render() {
    rsvg-convert --width "$2" --height "$2" --format png "$1" --output "$3"
}

mkdir -p assets/images host/resources

# The rail shows the logo at 32 logical pixels. Load it through QIcon, which picks the @2x file
# on high-DPI screens; a plain QPixmap(fileName) does not.
render "$mark" 32 "$logo.png"
render "$mark" 64 "$logo@2x.png"

# Icon: the detailed mark from 32 px up, the pixel-grid variant at 16 px where the ledger
# rows of the detailed one would blur into a grey block.
for size in 256 128 64 48 32; do
    render "$mark" "$size" "$work/$size.png"
done
render "$small" 16 "$work/16.png"

# Every entry as 32-bit BGRA; the 256 px entry is stored PNG-compressed, as Windows expects.
convert "$work/256.png" "$work/128.png" "$work/64.png" "$work/48.png" "$work/32.png" \
    "$work/16.png" -strip -type TrueColorAlpha "$icon"

# Check what was written: six images of the expected sizes, each with an alpha channel.
expected="256 128 64 48 32 16"
actual=$(identify -format '%w ' "$icon" | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
    echo "make-images: $icon holds sizes '$actual', expected '$expected'" >&2
    exit 1
fi
identify -format '%f[%p] %wx%h %[channels] depth %z\n' "$icon" "$logo.png" "$logo@2x.png"
