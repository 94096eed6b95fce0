#!/bin/bash
# Installs the build as a distribution package would, with DESTDIR and the prefix /usr, checks
# the layout and lets appstreamcli validate the whole tree: metainfo, desktop entry and icons.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR PROJECT_VERSION
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
build_dir=$1
source_dir=$2
version=$3

make_work
root=$work/root

DESTDIR=$root timeout 120 cmake --install "$build_dir" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }

# The programs live beside the help page and are started through relative links in /usr/bin,
# so the tree works wherever it is unpacked.
for program in vantrel vantrel-translate; do
    [ -x "$root/usr/lib/vantrel/bin/$program" ] && [ ! -L "$root/usr/lib/vantrel/bin/$program" ] ||
        fail "$program is not installed in /usr/lib/vantrel/bin"
    [ "$(readlink "$root/usr/bin/$program")" = "../lib/vantrel/bin/$program" ] ||
        fail "/usr/bin/$program is not a relative link to ../lib/vantrel/bin/$program"
done
cmp "$source_dir/doc4/Vantrel.htm" "$root/usr/lib/vantrel/doc4/Vantrel.htm" ||
    fail "help page not installed beside the programs' folder"
out=$(timeout 10 "$root/usr/bin/vantrel-translate" '1+2*3') || fail "vantrel-translate through its link"
[ "$out" = " 1 2 3 * +" ] || fail "vantrel-translate through its link wrote '$out'"

id=org.vantrel.Converter
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop entry"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "desktop entry's Icon= key"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "scalable icon missing"
for size in 16 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x$size" ] ||
        fail "$icon is missing or not $size x $size pixels"
done
[ -f "$root/usr/share/doc/Vantrel/LICENSE" ] || fail "LICENSE not installed"

# Manual pages are installed compressed; man must read them without a warning.
for page in man1/vantrel.1 man1/vantrel-translate.1 man3/vantrel.3 man7/vantrel.7; do
    file=$root/usr/share/man/$page.gz
    gzip -t "$file" || fail "$file is not a gzip file"
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $file: $warnings"
    zcat "$file" | grep -q "^\.TH .* \"Vantrel $version\"" || fail "$page does not name version $version"
done

# The library's page answers to the name of each function it describes.
for function in vantrel_translate vantrel_translate_utf16 vantrel_translation_free \
    vantrel_explanation vantrel_code vantrel_version; do
    found=$(env -u MANPATH MANPATH="$root/usr/share/man" man -w 3 "$function" 2>&1)
    [ "$(realpath "$found")" = "$(realpath "$root/usr/share/man/man3/vantrel.3.gz")" ] ||
        fail "man 3 $function finds $found"
done

# man finds the pages of a prefix whose bin/ is on PATH, without MANPATH.
found=$(env -u MANPATH PATH="$root/usr/bin:$PATH" man -w vantrel-translate 2>&1)
[ "$found" = "$root/usr/share/man/man1/vantrel-translate.1.gz" ] ||
    fail "man does not find the installed page through PATH: $found"

metainfo=$root/usr/share/metainfo/$id.metainfo.xml
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
bash "$(dirname "$0")/appstream_clean.sh" validate-tree --no-net "$root" ||
    fail "appstreamcli validate-tree"
