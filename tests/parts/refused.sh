#!/usr/bin/env bash
# A part asked for where what it needs is missing stops configure, and says why:
# refused.sh SOURCE_DIR WORK_DIR. Each row configures a fresh tree in WORK_DIR.
set -uo pipefail
source_dir=$1
work=$2
hidden_qt=(-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt5=ON)
status=0

refused() { # the reason expected, then the configure arguments
    local reason=$1 output
    shift
    rm -rf "$work"
    if output=$(cmake -S "$source_dir" -B "$work" "$@" 2>&1); then
        echo "FAIL: configure accepted $*"
        status=1
    elif ! tr -s ' \n' '  ' <<<"$output" | grep -qF "$reason"; then
        echo "FAIL: configure with $* refused, but not because \"$reason\":"
        tail -n 15 <<<"$output"
        status=1
    else
        echo "ok: $* refused: $reason"
    fi
}

refused "VANTREL_BUILD_DIALOG needs Qt, but no Qt was found" "${hidden_qt[@]}" \
    -DVANTREL_BUILD_DIALOG=ON
refused "VANTREL_BUILD_CLI needs Qt, but no Qt was found" "${hidden_qt[@]}" -DVANTREL_BUILD_CLI=ON
refused "VANTREL_BUILD_PACKAGING needs the dialog, the filter and the help page" \
    "${hidden_qt[@]}" -DVANTREL_BUILD_PACKAGING=ON
refused "VANTREL_BUILD_FUZZ needs Qt Core for its oracle" "${hidden_qt[@]}" -DVANTREL_BUILD_FUZZ=ON
refused "VANTREL_BUILD_JS needs emscripten's toolchain" "${hidden_qt[@]}" -DVANTREL_BUILD_JS=ON
refused "VANTREL_BUILD_BENCH needs BUILD_TESTING and VANTREL_BUILD_CLI" "${hidden_qt[@]}" \
    -DBUILD_TESTING=OFF -DVANTREL_BUILD_BENCH=ON
refused "VANTREL_BUILD_PYTHON cannot be on here: Python cannot load a module built with sanitizers" \
    "${hidden_qt[@]}" -DVANTREL_SANITIZE=ON -DVANTREL_BUILD_PYTHON=ON
rm -rf "$work"
exit $status
