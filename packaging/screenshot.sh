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

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")

mkdir -m 700 "$work/runtime"
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime "$program" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --name '^Vantrel Expression Converter$' | head -n 1)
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
wait "$app_pid"
app_pid=
echo "wrote $output"
