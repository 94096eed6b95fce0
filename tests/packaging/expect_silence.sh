#!/bin/bash
# Runs a checking tool and fails unless it succeeds without a word: linters such as
# desktop-file-validate and groff report warnings but still exit with status 0.
# Usage: expect_silence.sh [--stderr-only] COMMAND [ARG...]
# With --stderr-only the command's standard output is its product and is thrown away.
stderr_only=false
if [ "${1-}" = --stderr-only ]; then
    stderr_only=true
    shift
fi
if $stderr_only; then
    out=$("$@" 2>&1 >/dev/null)
else
    out=$("$@" 2>&1)
fi
status=$?
if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    printf '%s\n' "$out"
    echo "FAIL: '$*' exited with $status or was not silent" >&2
    exit 1
fi
