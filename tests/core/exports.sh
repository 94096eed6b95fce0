#!/bin/bash
# The shared library's soname, and that its dynamic symbol table holds the public C and C++
# entries under the version node and nothing else.
# Usage: exports.sh LIBRARY MAJOR_VERSION
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
library=$1
major=$2

soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = "libvantrel.so.$major" ] || fail "soname is '$soname'"

exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort)
# 2.1 added the entries that write the longer structure; those of 2.0 keep writing the shorter.
expected="VANTREL_$major
VANTREL_$major.1
vantrel_code@@VANTREL_$major.1
vantrel_explanation@@VANTREL_$major.1
vantrel_translate@@VANTREL_$major.1
vantrel_translate@VANTREL_$major
vantrel_translate_utf16@@VANTREL_$major.1
vantrel_translate_utf16@VANTREL_$major
vantrel_translation_free@@VANTREL_$major
vantrel_version@@VANTREL_$major"
c_symbols=$(grep -v '^_Z' <<<"$exported")
[ "$c_symbols" = "$expected" ] || fail "C symbols exported:
$c_symbols"
cxx_symbols=$(grep '^_Z' <<<"$exported" | c++filt)
view='std::basic_string_view<char16_t, std::char_traits<char16_t> >'
expected="vantrel::findWarnings($view, void (*)(vantrel::Warning const&, void*), void*)@@VANTREL_$major.1
vantrel::explanationOf(std::basic_string_view<char, std::char_traits<char> >)@@VANTREL_$major.1
vantrel::codeAt(unsigned long)@@VANTREL_$major.1
vantrel::translate($view)@@VANTREL_$major
vantrel::translate($view, vantrel::PostfixStorage&, vantrel::Place)@@VANTREL_$major
vantrel::translate($view, vantrel::PostfixStorage&, vantrel::Diagnosis&)@@VANTREL_$major.1"
[ "$cxx_symbols" = "$expected" ] || fail "C++ symbols exported:
$cxx_symbols"
echo "exports: ok"
