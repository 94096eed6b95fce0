# shellcheck shell=bash
# The start that every test script shares; source it from bash before anything else:
#   . "$(dirname "$0")/../support/preamble.sh"
# It turns on set -u and gives:
#   fail MESSAGE       prints "FAIL: MESSAGE" on standard error and ends the script with status 1
#   wait_for N CMD...  waits up to N tenths of a second for CMD to succeed; returns 1 if it does not
#   make_work          makes $work, a temporary directory that is removed when the script ends
# Everything here also works under set -e.
set -u

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wait_for() {
    local tries=$1
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

make_work() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}
