# shellcheck shell=bash
# The start that every test script shares; source it from bash before anything else:
#   . "$(dirname "$0")/../support/preamble.sh"
# It turns on set -u and gives:
#   fail MESSAGE       prints "FAIL: MESSAGE" on standard error and ends the script with status 1
#   wait_for N CMD...  waits up to N tenths of a second for CMD to succeed; returns 1 if it does not
#   make_work          makes $work, a temporary directory that is removed when the script ends
#   miss MESSAGE       for scripts that report every check: prints "FAIL: MESSAGE", counts it in
#                      $failures and goes on
#   end_checks         ends such a script: status 1 with the count if any check failed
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

failures=0

miss() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

end_checks() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

make_work() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}
