#!/bin/bash
# Takes the screenshot of the dialog shown in the README: starts the given vantrel on a
# private X server, types an expression, presses Translate and saves the window.
# Usage: packaging/screenshot.sh PATH/TO/vantrel [OUTPUT.png]
# Needs Xvfb, xauth, xdotool and ImageMagick. The output defaults to doc/screenshot.png.
set -eu
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
output=$(realpath -m "${2:-$here/../doc/screenshot.png}")
expression='x[0,10];y=sqrt(x);if(y>2)then(y)else(-y)'

# shellcheck source-path=SCRIPTDIR source=../tests/x11-session.sh
. "$here/../tests/x11-session.sh"
x11_begin
x11_start_xvfb 100
x11_start_app "$program" >"$work/app.log" 2>&1
x11_find_window || { cat "$work/app.log" >&2; fail "the dialog window did not appear"; }
timeout 10 xdotool windowfocus --sync "$wid"
sleep 0.3
# Focus starts in the input box, where Tab would insert a tab; going backwards round the
# tab chain (Close, Help, Copy to Clipboard, output box) the fifth stop is Translate.
timeout 20 xdotool type --delay 20 "$expression"
timeout 10 xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
sleep 0.5
# Without a window manager there is no frame, so the picture is the dialog itself.
mkdir -p "$(dirname "$output")"
timeout 20 import -window "$wid" "$work/shot.png"
# A small palette keeps the committed file small; text and flat widgets lose nothing.
convert "$work/shot.png" -strip -colors 64 "PNG8:$output"
timeout 10 xdotool key Escape
x11_await_exit 100 || fail "Escape did not end the program"
[ "$app_status" -eq 0 ] || { cat "$work/app.log" >&2; fail "the program exited with $app_status"; }
echo "wrote $output"
