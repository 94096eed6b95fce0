#!/usr/bin/env bash
# Drives the Windows dialog, as the ZIP package holds it, under Wine on a private X server with
# the keyboard only: types an expression, presses Translate and Copy to Clipboard, reads the
# clipboard, which Wine shares with X, presses Help and checks which file Windows was asked to
# open, then closes the dialog with Escape and checks its exit code.
#
#   dialog.sh PACKAGE.zip WINE_LAUNCHER
#
# The package is unpacked into a folder with a space and a non-ASCII letter in its name. Help
# goes through Windows' ShellExecute to Wine's handler for .htm files, winebrowser, which hands
# the page on to xdg-open; a stand-in first on PATH records what it is given. The dialog runs
# in a Wine prefix of its own: Wine's clipboard and windows belong to the X display of the
# prefix's first program, so it must not share one with tests on another display.
set -u
zip=$(realpath "$1")
wine_launcher=$(realpath "$2")
input='x[0,10];x*2'
expected=' 0 10 %x RANGE %x 2 *'

# shellcheck source-path=SCRIPTDIR source=../x11-session.sh
. "$(dirname "$0")/../x11-session.sh"
x11_begin
export LC_ALL=C.UTF-8

folder="$work/Programs ä"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder" || fail "could not unpack $zip"
root=$(find "$folder" -mindepth 1 -maxdepth 1 -type d)
vantrel=$root/bin/vantrel.exe

x11_step "starting Xvfb"
x11_start_xvfb 300
echo "display $DISPLAY"
x11_record_xdg_open
export PATH="$work/fakebin:$PATH"

# Windows opens .htm files with the default browser. The test prefix is made without Wine's
# HTML engine (it would offer to download Gecko), which is also what would register ".htm"; the
# type is tied to Wine's handler for HTML files, winebrowser, here instead.
bash "$wine_launcher" reg add 'HKCR\.htm' /ve /d htmlfile /f >/dev/null ||
    fail "could not register the .htm file type"

# Each wait below is for a condition and ends when it holds; its limit allows for Wine on a
# machine whose cores other builds share, where a step takes many times what it takes alone.
x11_step "starting $vantrel under Wine"
bash "$wine_launcher" "$vantrel" >"$work/app.log" 2>&1 &
app_pid=$!

wid=$(timeout 300 xdotool search --sync --name '^Vantrel Expression Converter$' | head -n 1)
[ -n "$wid" ] || { cat "$work/app.log" >&2; fail "the converter's window did not appear"; }
x11_pause
timeout 60 xdotool windowfocus --sync "$wid" || fail "could not focus the window"
x11_pause

x11_step "typing $input"
timeout 60 xdotool type --delay 80 "$input" || fail "xdotool type failed"
x11_pause

# Under Wine, xdotool's Shift+Tab reaches the dialog as a plain Tab, which the input box takes
# as text, so the buttons are clicked instead, at their places in the dialog's fixed layout
# (442 x 363 pixels with Wine's fonts and Qt's Windows style), which it may take a moment after
# it appears.
geometry_is() {
    geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
    [ "$geometry" = "$1" ]
}
wait_for 300 geometry_is 442x363 ||
    fail "the dialog is $geometry, not 442x363: the button places below are wrong"
click() { # x, y within the dialog
    timeout 60 xdotool mousemove --window "$wid" "$1" "$2" click 1 || fail "could not click"
    x11_pause
}

x11_step "pressing Translate"
click 221 166
x11_step "pressing Copy to Clipboard"
click 295 340
x11_expect_clipboard "$expected" 600

x11_step "pressing Help"
click 48 340
wait_for 600 test -s "$work/opened"
opened=$(head -n 1 "$work/opened" 2>/dev/null)
echo "Help had opened: $opened"
page="$root/doc4/Vantrel.htm"
case $opened in
file://*) opened_path=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path))' "$opened") ;;
*) opened_path=$opened ;;
esac
[ "$(realpath -m "$opened_path")" = "$(realpath "$page")" ] ||
    fail "Help opened '$opened', expected the page $page"

kill -0 "$app_pid" 2>/dev/null || fail "the program ended before it was closed"
x11_step "pressing Escape"
timeout 60 xdotool windowfocus --sync "$wid" 2>/dev/null
timeout 60 xdotool key Escape
x11_await_exit 600 || fail "the program is still running after Escape"
[ "$app_status" -eq 0 ] || fail "the program ended with exit code $app_status"
# Wine's desktop process of this prefix would outlive the X server and complain.
WINEPREFIX=$VANTREL_WINEPREFIX wineserver -k 2>/dev/null
echo "PASS"
