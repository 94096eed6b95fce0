#!/bin/bash
# The shared library's ABI against the baseline kept in the repository.
#   abi.sh check LIBRARY BASELINE HEADER...   fails when the library breaks the baseline's ABI
#   abi.sh accept LIBRARY BASELINE HEADER...  makes the library's ABI the new baseline
# Only the types and functions of the public headers count. Added functions pass; any other
# change fails, since abidiff cannot tell a harmless one from a break for certain: a change that
# is meant, and compatible or made with a new major version, is accepted into the baseline.
# The types come from the library's debug information: a library without it (a Release build)
# has only names to compare, so the check says it is skipped (status 77) and accept refuses it.
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
mode=$1
library=$2
baseline=$3
shift 3
# The public headers by their folder and name, as their paths in the debug information end.
public=""
for header in "$@"; do
    name="$(basename "$(dirname "$header")")/$(basename "$header")"
    public+="${public:+|}${name//./[.]}"
done
command -v abidw >/dev/null || fail "abidw not found (Debian package abigail-tools)"
command -v readelf >/dev/null || fail "readelf not found (Debian package binutils)"

if ! readelf --wide --section-headers "$library" | grep -q '[.]z\?debug_info'; then
    [ "$mode" = check ] || fail "$library has no debug information: build it with -g"
    echo "SKIPPED: $library has no debug information, so its types cannot be compared;"
    echo "the check needs a build with -g (RelWithDebInfo or Debug)."
    exit 77
fi

make_work
# Only the types of the public headers and of the system's headers they use are part of the
# ABI; the library's internal types, and the system's templates made of them, are dropped, so that changing them needs no new baseline.
# (abidw's --drop-private-types would do the same, but it also drops the enumerators of the
# public enumerations.) Locations by file name alone and no build folder, so that the baseline
# is the same whichever machine and folder it is made in.
cat >"$work/public-types.supp" <<SUPPRESSION
[suppress_type]
  source_location_not_regexp = ^/usr/(include|lib)/|/(${public})\$
  drop = yes
[suppress_type]
  name_regexp = vantrel::internal::|[(]anonymous namespace[)]
  drop = yes
SUPPRESSION
abidw --no-corpus-path --no-comp-dir-path --short-locs --suppressions "$work/public-types.supp" \
    "$library" >"$work/current.abi" || fail "abidw could not read $library"
grep -q "path='/" "$work/current.abi" && fail "abidw's output names absolute paths"
# The public structures are what a change breaks; an ABI without them compares nothing.
grep -q "<class-decl name='vantrel_translation'" "$work/current.abi" ||
    fail "abidw found no type of the public headers in $library"
case $mode in
accept)
    cp "$work/current.abi" "$baseline"
    echo "ABI baseline written to $baseline"
    ;;
check)
    [ -f "$baseline" ] || fail "no baseline $baseline; make one with: $0 accept $*"
    status=0
    abidiff --no-added-syms "$baseline" "$work/current.abi" >"$work/diff" || status=$?
    cat "$work/diff"
    # abidiff's status is a bit field: 4 an ABI change, 8 an incompatible one; 1 and 2 errors.
    ((status & 3)) && fail "abidiff could not compare (status $status)"
    ((status & 12)) && fail "the library changes the ABI of $baseline; if that is intended, and
compatible or made with a new major version, accept it with: cmake --build BUILD --target abi_accept"
    echo "ABI: compatible with the baseline"
    ;;
*)
    fail "mode must be check or accept"
    ;;
esac
