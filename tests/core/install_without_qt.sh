#!/bin/bash
# A tree configured without Qt installs the translator's core, and nothing of the Qt layer: the
# static and shared libraries, the C and C++ headers, vantrel.pc and the CMake package with
# Vantrel::vantrel. A C program then builds against the installed prefix through pkg-config and
# through the CMake package (a project of the language C alone), and runs.
# Usage: install_without_qt.sh BUILD_DIR C_PROJECT_DIR C_CONSUMER_SOURCE MAJOR_VERSION
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
# shellcheck source-path=SCRIPTDIR source=check_c_consumer.sh
. "$(dirname "$0")/check_c_consumer.sh"
build_dir=$1
c_project=$2
c_consumer=$3
major=$4

make_work
timeout 120 cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }
prefix=$work/prefix

installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||; s|^lib/[^/]*-linux-gnu/|lib/|' |
    sort | tr '\n' ' ')
for wanted in include/vantrel/translation.h include/vantrel/vantrel.h include/vantrel/version.h \
    lib/libvantrel.a lib/libvantrel.so "lib/libvantrel.so.$major" lib/pkgconfig/vantrel.pc \
    lib/cmake/Vantrel/VantrelConfig.cmake lib/cmake/Vantrel/VantrelConfigVersion.cmake \
    lib/cmake/Vantrel/VantrelTargets.cmake; do
    [[ " $installed " == *" $wanted "* ]] || fail "$wanted is not installed; installed: $installed"
done
for unwanted in include/vantrel/translateinfix.h lib/pkgconfig/vantrel-qt.pc \
    lib/cmake/Vantrel/VantrelQtTargets.cmake; do
    [[ " $installed " == *" $unwanted "* ]] && fail "$unwanted is installed without Qt"
done
[ -z "$(find "$prefix" -path '*/bin/*')" ] || fail "programs are installed without Qt"
echo "installed: $installed"

library_dir=$(dirname "$(find "$prefix" -name "libvantrel.so.$major" | head -n 1)")
export LD_LIBRARY_PATH=$library_dir

# Through pkg-config.
export PKG_CONFIG_PATH=$library_dir/pkgconfig
c_flags=$(pkg-config --cflags --libs vantrel) || fail "pkg-config does not know vantrel"
# shellcheck disable=SC2086 # the flags are a word list
timeout 120 cc "$c_consumer" -o "$work/pc-consumer" $c_flags >"$work/pc.log" 2>&1 ||
    { cat "$work/pc.log"; fail "building the C consumer with pkg-config"; }
check_c_consumer "pkg-config" "$work/pc-consumer"

# Through the CMake package, in a project of the language C alone.
timeout 120 cmake -S "$c_project" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DC_CONSUMER_SOURCE="$c_consumer" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configuring the C consumer's project"; }
timeout 120 cmake --build "$work/cmake-build" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "building the C consumer with find_package(Vantrel)"; }
check_c_consumer "find_package(Vantrel)" "$work/cmake-build/c_consumer"
