#!/bin/bash
# Drives the real converter in a private X server with the keyboard only: types an expression,
# presses Translate, Copy to Clipboard and Help, reads the X clipboard while the program runs,
# then closes it with Escape and checks its exit code.
#
# Usage: e2e_x11.sh PATH_TO_VANTREL
# Exit codes: 0 passed, 1 failed, 77 the X tools are not installed (skipped).

# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"

vantrel=${1:?usage: e2e_x11.sh PATH_TO_VANTREL}
input='x[0,10];x*2'
expected=' 0 10 %x RANGE %x 2 *'

for tool in Xvfb xdotool xclip; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

# shellcheck source-path=SCRIPTDIR source=../x11-session.sh
. "$(dirname "$0")/../x11-session.sh"
x11_begin

x11_step "starting Xvfb"
x11_start_xvfb 50
echo "display $DISPLAY"

# Help hands its URL to xdg-open; a stand-in first on PATH records it instead of opening it.
x11_record_xdg_open
export PATH="$work/fakebin:$PATH"

x11_step "starting $vantrel"
x11_start_app "$vantrel"

x11_find_window || fail "the converter's window did not appear"
x11_pause
# Without a window manager the window has to be given the focus; it lands in the input box.
timeout 10 xdotool windowfocus --sync "$wid" || fail "could not focus the window"
x11_pause

x11_step "typing $input"
timeout 20 xdotool type --delay 60 "$input" || fail "xdotool type failed"
x11_pause

# The tab chain runs input, Translate, output, Copy, Help, Close. Tab inside a text box inserts
# a tab, so the input box is left backwards: five steps back from it reach Translate.
x11_step "pressing Translate"
timeout 10 xdotool key --delay 150 shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
x11_pause

x11_step "pressing Copy to Clipboard"
timeout 10 xdotool key --delay 150 shift+Tab shift+Tab shift+Tab shift+Tab space
x11_pause

# The program handles the keys in its own time, so give the clipboard a while to fill.
x11_expect_clipboard "$expected" 50

# Help follows Copy in the chain, and Tab from a button just moves on.
x11_step "pressing Help"
timeout 10 xdotool key --delay 150 Tab space
wait_for 50 test -s "$work/opened"
program_parent=$(cd "$(dirname "$vantrel")/.." && pwd -P)
opened=$(cat "$work/opened" 2>/dev/null)
[ "$opened" = "file://$program_parent/doc4/Vantrel.htm" ] ||
    fail "Help opened '$opened', expected 'file://$program_parent/doc4/Vantrel.htm'"
echo "help opened: $opened"

kill -0 "$app_pid" 2>/dev/null || fail "the program ended before it was closed"

x11_step "pressing Escape"
timeout 10 xdotool key Escape
x11_await_exit 100 || fail "the program is still running after Escape"
[ "$app_status" -eq 0 ] || fail "the program ended with exit code $app_status"

echo "PASS"
