#!/bin/bash
# Makes the Debian packages of the build tree with CPack, checks their fields and contents,
# runs the unpacked dialog's filter through its link, a C program on the unpacked library and
# the unpacked Python module, and lets lintian check all the packages.
# Lintian's full report is printed; any error fails the test, and so does any hardening tag at
# whatever level (the release programs must be hardened as Debian's own); other warnings and
# infos do not.
# Usage: debian_package.sh BUILD_DIR QT_MAJOR_VERSION LIBRARY_MAJOR_VERSION C_CONSUMER_SOURCE
#        HARDENED
# HARDENED is 1 for a release build, whose programs are hardened; a Debug tree's packages are
# checked for everything else.
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
build_dir=$1
qt_major=$2
major=$3
c_consumer=$4
hardened=$5

make_work

timeout 300 cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
runtime=$(ls "$work"/vantrel_*.deb 2>/dev/null)
shared_deb=$(ls "$work"/libvantrel"$major"_*.deb 2>/dev/null)
dev=$(ls "$work"/libvantrel-dev_*.deb 2>/dev/null)
python=$(ls "$work"/python3-vantrel_*.deb 2>/dev/null)
common=$(ls "$work"/vantrel-common_*_all.deb 2>/dev/null)
[ -f "$runtime" ] && [ -f "$shared_deb" ] && [ -f "$dev" ] && [ -f "$python" ] && [ -f "$common" ] ||
    { cat "$work/cpack.log"; fail "expected vantrel, libvantrel$major, libvantrel-dev, python3-vantrel and vantrel-common (all) packages"; }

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
dev_depends=$(field "$dev" Depends)
grep -q "^libvantrel$major (= " <<<"$dev_depends" || fail "libvantrel-dev depends on '$dev_depends'"
grep -q "$qt_dev" <<<"$dev_depends" && fail "libvantrel-dev depends on $qt_dev"
grep -q "^$qt_dev " <<<"$(field "$dev" Suggests)" || fail "libvantrel-dev does not suggest $qt_dev"
library_depends=$(field "$shared_deb" Depends)
grep -qi qt <<<"$library_depends" && fail "libvantrel$major depends on Qt: $library_depends"
grep -q libstdc++6 <<<"$library_depends" || fail "libvantrel$major does not depend on libstdc++6"
grep -q python3 <<<"$(field "$python" Depends)" || fail "python3-vantrel does not depend on python3"
# Help needs xdg-open.
recommends=$(field "$runtime" Recommends)
grep -qw xdg-utils <<<"$recommends" || fail "vantrel does not recommend xdg-utils: '$recommends'"
# The language's manual page, which they all refer to.
for deb in "$runtime" "$dev" "$python"; do
    grep -q "vantrel-common (= " <<<"$(field "$deb" Recommends)" ||
        fail "$(field "$deb" Package) does not recommend vantrel-common"
done
for deb in "$runtime" "$shared_deb" "$dev" "$python" "$common"; do
    description=$(field "$deb" Description)
    [ "$(wc -l <<<"$description")" -ge 3 ] || fail "$deb has no long description"
done

# Everything unpacked into one tree, as if installed together; each package's own tree too.
for deb in "$runtime" "$shared_deb" "$dev" "$python" "$common"; do
    name=$(field "$deb" Package)
    dpkg-deb -x "$deb" "$work/$name"
    dpkg-deb -x "$deb" "$work/all"
    cmp "$work/vantrel/usr/share/doc/vantrel/copyright" "$work/$name/usr/share/doc/$name/copyright" ||
        fail "copyright file of $name missing or different"
done
mv "$work/vantrel" "$work/runtime"
mv "$work/libvantrel-dev" "$work/dev"
grep -q '^License: MIT$' "$work/runtime/usr/share/doc/vantrel/copyright" || fail "copyright names no MIT licence"
[ -f "$work/runtime/usr/lib/vantrel/doc4/Vantrel.htm" ] || fail "help page not beside the programs"
for header in vantrel.h translation.h version.h translateinfix.h; do
    [ -f "$work/dev/usr/include/vantrel/$header" ] || fail "libvantrel-dev has no $header"
done
shared=$(find "$work/libvantrel$major" -name "libvantrel.so.$major")
[ -n "$shared" ] || fail "libvantrel$major has no libvantrel.so.$major"
[ -z "$(find "$work/libvantrel$major" -name 'libvantrel.so' -o -name '*.a' -o -name '*.h')" ] ||
    fail "libvantrel$major holds development files"
dpkg-deb --ctrl-tarfile "$shared_deb" | tar -tf - | grep -q '^./symbols$' ||
    fail "libvantrel$major has no symbols file"
# Manual pages: the language's in vantrel-common alone; the library's with the development
# files, under the name of each function too.
[ "$(find "$work/all/usr/share/man" -name 'vantrel.7*' | wc -l)" = 1 ] &&
    [ -f "$work/vantrel-common/usr/share/man/man7/vantrel.7.gz" ] ||
    fail "vantrel(7) is not in vantrel-common alone"
for page in vantrel vantrel_translate vantrel_translate_utf16 vantrel_translation_free \
    vantrel_explanation vantrel_code vantrel_version; do
    zcat "$work/dev/usr/share/man/man3/$page.3.gz" | grep -q '^\.TH VANTREL 3 ' ||
        fail "libvantrel-dev has no $page(3)"
done

# A C program, built against the unpacked headers and library alone, without Qt.
libdir=$(dirname "$(find "$work/all" -name libvantrel.so)")
cc -std=c89 -pedantic -Wall -Werror -I"$work/all/usr/include" "$c_consumer" -L"$libdir" -lvantrel \
    -o "$work/c-consumer" || fail "building a C program on the unpacked library"
out=$(LD_LIBRARY_PATH=$libdir timeout 10 "$work/c-consumer" '1+2*3') || fail "the C program failed"
[ "$out" = "[ 1 2 3 * +]" ] || fail "the C program wrote '$out'"
out=$(LD_LIBRARY_PATH=$libdir PYTHONPATH=$work/all/usr/lib/python3/dist-packages \
    timeout 10 python3 -c 'import vantrel; print(vantrel.translate("1+2*3"))') ||
    fail "the unpacked Python module failed"
[ "$out" = " 1 2 3 * +" ] || fail "the unpacked Python module wrote '$out'"
# The hardening lintian cannot see: the stack protector, and position-independent programs.
for program in vantrel vantrel-translate; do
    [ "$hardened" = 1 ] || break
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
timeout 600 lintian --display-info "$runtime" "$shared_deb" "$dev" "$python" "$common" >"$work/lintian.log" 2>&1
status=$?
echo "lintian (exit status $status):"
cat "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"
[ "$hardened" = 1 ] && grep -q ' hardening-' "$work/lintian.log" &&
    fail "lintian reports programs without hardening"
# An override that no longer matches would hide nothing and must go.
grep -qE 'unused-override|mismatched-override' "$work/lintian.log" &&
    fail "lintian reports stale overrides"
[ "$status" -eq 0 ] || fail "lintian exited with $status"
if [ "$hardened" = 1 ]; then
    echo "lintian: no errors, no hardening tags"
else
    echo "lintian: no errors (hardening not checked: not a release build)"
fi
