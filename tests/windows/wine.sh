#!/usr/bin/env bash
# Runs a Windows program under Wine: the launcher of the Windows build's tests.
#
#   wine.sh PROGRAM.exe [ARGUMENT]...
#
# The Wine prefix is the one VANTREL_WINEPREFIX names (the tests give one inside the build tree),
# created on first use; ~/.wine is never touched. Wine's
# debugging chatter is off and its offers to download Mono and Gecko are declined. Environment
# variables that start with QT_ do not reach the program under Wine, so they are passed on as
# WINEQT_..., which Wine hands over without the WINE prefix. Without a display the program runs
# on a private Xvfb server. Programs of one prefix share one X display: Wine's desktop process
# and clipboard stay on the display of the prefix's first program.
set -euo pipefail

: "${VANTREL_WINEPREFIX:?VANTREL_WINEPREFIX must name the Wine prefix to use}"
export WINEPREFIX=$VANTREL_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64
wine=$(command -v wine64 || command -v wine)

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

# Two tests may start at once; only one of them creates the prefix.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            "$wine" wineboot --init >/dev/null 2>&1
            wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi

# The prefix's server stays for half a minute after its last program, rather than three seconds,
# so that tests starting programs one after another do not meet it while it shuts down (the new
# program then fails with "wine client error ... Connection reset by peer"). It exits with
# status 2 when it is already running.
wineserver -p30 2>/dev/null || true

for name in $(compgen -e); do
    case $name in
    QT_*) export "WINE$name=${!name}" ;;
    esac
done
exec "$wine" "$@"
