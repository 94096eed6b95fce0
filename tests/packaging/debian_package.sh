#!/bin/bash
# Makes the Debian packages of the build tree with CPack, checks their fields and contents,
# runs the unpacked dialog's filter through its link and lets lintian check both packages.
# Lintian's full report is printed; any error fails the test, and so does any hardening tag at
# whatever level (the release programs must be hardened as Debian's own); other warnings and
# infos do not.
# Usage: debian_package.sh BUILD_DIR QT_MAJOR_VERSION
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
build_dir=$1
qt_major=$2

make_work

timeout 300 cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
runtime=$(ls "$work"/vantrel_*.deb 2>/dev/null)
dev=$(ls "$work"/vantrel-dev_*.deb 2>/dev/null)
[ -f "$runtime" ] && [ -f "$dev" ] || { cat "$work/cpack.log"; fail "expected vantrel and vantrel-dev packages"; }

field() { dpkg-deb -f "$1" "$2"; }
depends=$(field "$runtime" Depends)
echo "vantrel Depends: $depends"
for library in libc6 libstdc++6 "libqt${qt_major}core" "libqt${qt_major}widgets"; do
    grep -q "$library" <<<"$depends" || fail "vantrel does not depend on $library"
done
case $qt_major in
5) qt_dev=qtbase5-dev ;;
*) qt_dev=qt$qt_major-base-dev ;;
esac
grep -q "^$qt_dev " <<<"$(field "$dev" Depends)" || fail "vantrel-dev does not depend on $qt_dev"
# Help needs xdg-open.
recommends=$(field "$runtime" Recommends)
grep -qw xdg-utils <<<"$recommends" || fail "vantrel does not recommend xdg-utils: '$recommends'"
for deb in "$runtime" "$dev"; do
    description=$(field "$deb" Description)
    [ "$(wc -l <<<"$description")" -ge 3 ] || fail "$deb has no long description"
done

dpkg-deb -x "$runtime" "$work/runtime"
dpkg-deb -x "$dev" "$work/dev"
cmp "$work/runtime/usr/share/doc/vantrel/copyright" "$work/dev/usr/share/doc/vantrel-dev/copyright" ||
    fail "copyright files missing or different"
grep -q '^License: MIT$' "$work/runtime/usr/share/doc/vantrel/copyright" || fail "copyright names no MIT licence"
[ -f "$work/runtime/usr/lib/vantrel/doc4/Vantrel.htm" ] || fail "help page not beside the programs"
[ -f "$work/dev/usr/include/vantrel/translateinfix.h" ] || fail "vantrel-dev has no header"
# The hardening lintian cannot see: the stack protector, and position-independent programs.
for program in vantrel vantrel-translate; do
    elf=$work/runtime/usr/lib/vantrel/bin/$program
    grep -q 'Type: *DYN' <<<"$(readelf -h "$elf")" || fail "$program is not position-independent"
    grep -q GNU_RELRO <<<"$(readelf -lW "$elf")" || fail "$program has no read-only relocations"
    grep -qE 'BIND_NOW|FLAGS_1.* NOW' <<<"$(readelf -dW "$elf")" || fail "$program binds lazily"
    grep -q __stack_chk_fail <<<"$(readelf --dyn-syms -W "$elf")" ||
        fail "$program has no stack protector"
done
out=$(timeout 10 "$work/runtime/usr/bin/vantrel-translate" '1+2*3') || fail "unpacked vantrel-translate"
[ "$out" = " 1 2 3 * +" ] || fail "unpacked vantrel-translate wrote '$out'"

# Lintian refuses to run as root only with a warning on its own standard error.
timeout 600 lintian --display-info "$runtime" "$dev" >"$work/lintian.log" 2>&1
status=$?
echo "lintian (exit status $status):"
cat "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"
grep -q ' hardening-' "$work/lintian.log" && fail "lintian reports programs without hardening"
# An override that no longer matches would hide nothing and must go.
grep -qE 'unused-override|mismatched-override' "$work/lintian.log" &&
    fail "lintian reports stale overrides"
[ "$status" -eq 0 ] || fail "lintian exited with $status"
echo "lintian: no errors, no hardening tags"
