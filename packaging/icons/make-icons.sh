#!/bin/sh
# Renders the application icon from vantrel.svg: the PNG sizes of the hicolor theme, which
# are also compiled into the program, and the Windows icon file with its one 48 x 48 image.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils). Run it after editing the SVG and
# commit what it writes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$here/vantrel-$size.png" "$here/vantrel.svg"
done
icotool --create --output "$here/../../dialog/vantrel.ico" "$here/vantrel-48.png"
icotool --list "$here/../../dialog/vantrel.ico"
