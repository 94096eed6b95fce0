# shellcheck shell=bash
# Shared by the scripts that run the converter's dialog on a private X server: the X tests and
# packaging/screenshot.sh. Source it from bash, then call x11_begin before anything else.
#
# It keeps its state in plain globals the scripts also read:
#   work        a temporary directory, removed on exit
#   xvfb_pid    the X server, stopped on exit
#   app_pid     the program under test, stopped on exit unless x11_await_exit has reaped it
#   app_status  its exit code, once x11_await_exit has seen it end
#   wid         the dialog's window, once x11_find_window has found it
#
# Everything here must also work under set -e, which screenshot.sh uses.

# fail and wait_for come from the preamble that every test script shares.
# shellcheck source=support/preamble.sh
. "${BASH_SOURCE[0]%/*}/support/preamble.sh"

x11_cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}

# Makes the work directory, with a private runtime directory for Qt inside it, and arranges
# for everything to be cleaned up however the script ends.
x11_begin() {
    work=$(mktemp -d)
    xvfb_pid=
    app_pid=
    app_status=
    wid=
    trap x11_cleanup EXIT
    mkdir -m 700 "$work/runtime"
}

# Starts Xvfb and exports DISPLAY, waiting up to $1 tenths of a second for it. Xvfb picks a
# free display itself and reports its number on the given descriptor, so parallel runs never
# collide.
x11_start_xvfb() {
    local tenths=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for "$tenths" test -s "$work/display" ||
        { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# Starts the given command line on the X server in the background. Redirections and variable
# assignments written on the call reach the program.
x11_start_app() {
    QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime "$@" &
    app_pid=$!
}

# Waits up to 20 seconds for the dialog's window and sets wid; returns 1 if it does not
# appear.
# Says which step a script has reached, and gives the program a moment to handle what the step
# sent: it handles input in its own time.
x11_step() {
    echo "-- $*"
}

x11_pause() {
    sleep 0.5
}

# Waits up to $2 tenths of a second for the X clipboard to hold $1, and fails if it does not.
x11_expect_clipboard() {
    local expected=$1 clip
    # shellcheck disable=SC2317 # called through wait_for
    clipboard_holds() { [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "$expected" ]; }
    wait_for "$2" clipboard_holds
    clip=$(timeout 5 xclip -o -selection clipboard) || fail "nothing could be read from the clipboard"
    [ "$clip" = "$expected" ] || fail "clipboard holds '$clip', expected '$expected'"
    echo "clipboard: '$clip'"
}

x11_find_window() {
    wid=$(timeout 20 xdotool search --sync --name '^Vantrel Expression Converter$' | head -n 1)
    [ -n "$wid" ]
}

# Puts a stand-in xdg-open into $work/fakebin that appends the URL it is given to $work/opened
# instead of opening it; a caller puts $work/fakebin first on the program's PATH.
x11_record_xdg_open() {
    mkdir -p "$work/fakebin"
    cat >"$work/fakebin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>'$work/opened'
EOF
    chmod +x "$work/fakebin/xdg-open"
}

x11_app_gone() {
    ! kill -0 "$app_pid" 2>/dev/null
}

# Waits up to $1 tenths of a second for the program to end by itself. Returns 1 if it is still
# running; otherwise reaps it and leaves its exit code in app_status.
x11_await_exit() {
    wait_for "$1" x11_app_gone || return 1
    app_status=0
    # shellcheck disable=SC2034 # read by the scripts that source this file
    wait "$app_pid" || app_status=$?
    app_pid=
}
