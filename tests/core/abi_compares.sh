#!/bin/bash
# The ABI check compares types, not just names: it fails against a baseline in which the C
# result structure has another size or a status another value, and says it is skipped, rather than passing, for the same
# library without its debug information.
#   abi_compares.sh LIBRARY BASELINE HEADER...
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
library=$1
baseline=$2
shift 2
check=$(dirname "$0")/abi.sh
command -v objcopy >/dev/null || fail "objcopy not found (Debian package binutils)"

make_work
status=0
bash "$check" check "$library" "$baseline" "$@" >"$work/plain.out" 2>&1 || status=$?
if ((status == 77)); then
    cat "$work/plain.out"
    exit 77
fi
((status == 0)) || miss "the library does not pass against its own baseline: $(cat "$work/plain.out")"

# One structure larger in the baseline than in the library.
sed -E "s/(<class-decl name='vantrel_translation' size-in-bits=')([0-9]+)'/\\1$((2 ** 20))'/" \
    "$baseline" >"$work/changed.abi"
cmp -s "$baseline" "$work/changed.abi" && fail "the baseline has no vantrel_translation to change"
status=0
bash "$check" check "$library" "$work/changed.abi" "$@" >"$work/changed.out" 2>&1 || status=$?
if ((status != 1)) || ! grep -q "struct vantrel_translation.* changed" "$work/changed.out"; then
    miss "a changed structure passes (status $status): $(cat "$work/changed.out")"
fi

# The public enumerations keep their enumerators: a status with another value breaks the ABI.
sed -E "s/(<enumerator name='VANTREL_REFUSED' value=')[0-9]+'/\\1$((2 ** 20))'/" \
    "$baseline" >"$work/renumbered.abi"
cmp -s "$baseline" "$work/renumbered.abi" && fail "the baseline has no VANTREL_REFUSED to change"
status=0
bash "$check" check "$library" "$work/renumbered.abi" "$@" >"$work/renumbered.out" 2>&1 ||
    status=$?
if ((status != 1)) || ! grep -q "VANTREL_REFUSED" "$work/renumbered.out"; then
    miss "a changed enumerator passes (status $status): $(cat "$work/renumbered.out")"
fi

objcopy --strip-debug "$library" "$work/stripped.so"
status=0
bash "$check" check "$work/stripped.so" "$work/changed.abi" "$@" >"$work/stripped.out" 2>&1 ||
    status=$?
if ((status != 77)) || ! grep -q '^SKIPPED: .*no debug information' "$work/stripped.out"; then
    miss "a library without debug information is not skipped (status $status):
$(cat "$work/stripped.out")"
fi
end_checks
