#!/bin/bash
# Shows that the build checks the functions _FORTIFY_SOURCE covers: the probe's read into a
# 16-byte buffer goes through the C library's checked variant, which lets 16 bytes through and
# stops the program when asked for 17.
# Usage: checked_functions.sh FORTIFY_PROBE
set -u
probe=$1

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

grep -q '__read_chk' <<<"$(readelf --dyn-syms -W "$probe")" || fail "read is not checked"
"$probe" 16 </dev/zero || fail "a read that fits was refused"
message=$("$probe" 17 </dev/zero 2>&1)
status=$?
[ "$status" -ge 128 ] || fail "a read past the buffer ended with status $status"
grep -q 'buffer overflow detected' <<<"$message" || fail "no overflow message: $message"
echo "read is checked: $message"
