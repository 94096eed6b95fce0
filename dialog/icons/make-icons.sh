#!/bin/sh
# Renders the application icon from vantrel.svg: the PNG sizes of the hicolor theme, which
# are also compiled into the program, and the Windows icon file with its one 48 x 48 image.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils). Run it after editing the SVG and
# commit what it writes.
#
# Usage: make-icons.sh [PNG_DIR [ICO_FILE]]
# By default everything is written beside the SVG.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
png_dir=${1:-$here}
ico_file=${2:-$here/vantrel.ico}
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$png_dir/vantrel-$size.png" "$here/vantrel.svg"
done
icotool --create --output "$ico_file" "$png_dir/vantrel-48.png"
