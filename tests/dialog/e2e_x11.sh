#!/bin/bash
# Drives the real converter in a private X server with the keyboard only: types an expression,
# presses Translate, Copy to Clipboard and Help, reads the X clipboard while the program runs,
# then closes it with Escape and checks its exit code.
#
# Usage: e2e_x11.sh PATH_TO_VANTREL
# Exit codes: 0 passed, 1 failed, 77 the X tools are not installed (skipped).

set -u

vantrel=${1:?usage: e2e_x11.sh PATH_TO_VANTREL}
input='x[0,10];x*2'
expected=' 0 10 %x RANGE %x 2 *'

for tool in Xvfb xdotool xclip; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

step() {
    echo "-- $*"
}

pause() {
    sleep 0.4
}

# Xvfb picks a free display itself and reports its number on the given descriptor.
step "starting Xvfb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
echo "display $DISPLAY"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# Help hands its URL to xdg-open; a stand-in first on PATH records it instead of opening it.
mkdir "$work/fakebin"
cat >"$work/fakebin/xdg-open" <<'FAKE'
#!/bin/sh
printf '%s\n' "$1" >>"$VANTREL_E2E_OPENED"
FAKE
chmod +x "$work/fakebin/xdg-open"
export PATH="$work/fakebin:$PATH"
export VANTREL_E2E_OPENED="$work/opened"

step "starting $vantrel"
QT_QPA_PLATFORM=xcb "$vantrel" &
app_pid=$!

wid=$(timeout 20 xdotool search --sync --name '^Vantrel Expression Converter$' | head -n1)
[ -n "$wid" ] || fail "the converter's window did not appear"
pause
# Without a window manager the window has to be given the focus; it lands in the input box.
timeout 10 xdotool windowfocus --sync "$wid" || fail "could not focus the window"
pause

step "typing $input"
timeout 20 xdotool type --delay 60 "$input" || fail "xdotool type failed"
pause

# The tab chain runs input, Translate, output, Copy, Help, Close. Tab inside a text box inserts
# a tab, so the input box is left backwards: five steps back from it reach Translate.
step "pressing Translate"
timeout 10 xdotool key --delay 150 shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
pause

step "pressing Copy to Clipboard"
timeout 10 xdotool key --delay 150 shift+Tab shift+Tab shift+Tab shift+Tab space
pause

clip=$(timeout 5 xclip -o -selection clipboard) || fail "nothing could be read from the clipboard"
[ "$clip" = "$expected" ] || fail "clipboard holds '$clip', expected '$expected'"
echo "clipboard: '$clip'"

# Help follows Copy in the chain, and Tab from a button just moves on.
step "pressing Help"
timeout 10 xdotool key --delay 150 Tab space
for _ in $(seq 25); do
    [ -s "$work/opened" ] && break
    sleep 0.2
done
program_parent=$(cd "$(dirname "$vantrel")/.." && pwd -P)
opened=$(cat "$work/opened" 2>/dev/null)
[ "$opened" = "file://$program_parent/doc4/Vantrel.htm" ] ||
    fail "Help opened '$opened', expected 'file://$program_parent/doc4/Vantrel.htm'"
echo "help opened: $opened"

kill -0 "$app_pid" 2>/dev/null || fail "the program ended before it was closed"

step "pressing Escape"
timeout 10 xdotool key Escape
for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$app_pid" 2>/dev/null && fail "the program is still running after Escape"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with exit code $status"

echo "PASS"
