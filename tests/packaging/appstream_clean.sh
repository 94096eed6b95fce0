#!/bin/bash
# Runs appstreamcli with the given arguments and fails unless it succeeds without a single
# error, warning or info message; only pedantic notes are allowed. (The validator's exit status
# alone lets infos through, such as a missing content rating.)
# Usage: appstream_clean.sh validate|validate-tree ARG...
out=$(appstreamcli "$@" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" -ne 0 ]; then
    echo "FAIL: appstreamcli $* exited with $status" >&2
    exit 1
fi
if grep -qE '^ *[EWI]: ' <<<"$out"; then
    echo "FAIL: appstreamcli $* reported problems" >&2
    exit 1
fi
