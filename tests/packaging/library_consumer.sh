#!/bin/bash
# Installs the translator library (the "library" and "development" components alone) into a
# temporary prefix, moves that prefix elsewhere to show that the installed files do not depend
# on where they were put, and then builds a small Qt consumer program twice, through
# find_package(Vantrel) and through pkg-config (vantrel-qt), and runs it; and a C program, without
# Qt, through pkg-config (vantrel) and through find_package(Vantrel) in a project whose only
# language is C.
# Usage: library_consumer.sh BUILD_DIR CONSUMER_SOURCE_DIR C_CONSUMER_PROJECT_DIR C_CONSUMER_SOURCE
#        CXX [COMPILER_FLAG...]
# The compiler flags, such as the sanitizer flags of the build, are used for both consumers.
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
# shellcheck source-path=SCRIPTDIR source=../core/check_c_consumer.sh
. "$(dirname "$0")/../core/check_c_consumer.sh"
build_dir=$1
consumer_source=$2
c_project=$3
c_consumer=$4
cxx=$5
shift 5
flags=("$@")

make_work

for component in library development; do
    timeout 120 cmake --install "$build_dir" --prefix "$work/prefix" --component $component \
        >>"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
done
mv "$work/prefix" "$work/moved"
prefix=$work/moved
[ -f "$prefix/include/vantrel/translateinfix.h" ] || fail "header not installed"
[ -z "$(find "$prefix" -path '*/bin/*')" ] || fail "the development component installs programs"
[ "$(ls "$prefix/include/vantrel" | tr '\n' ' ')" = "translateinfix.h translation.h vantrel.h version.h " ] ||
    fail "headers other than the public ones installed: $(ls "$prefix/include/vantrel")"
# Programs built through pkg-config use the shared library; the moved prefix is no place the
# loader knows.
LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name "libvantrel.so.*" | head -n 1)")
export LD_LIBRARY_PATH
version=$(sed -n 's/^Version: *//p' "$(find "$prefix" -name vantrel.pc)")

expected="[ 1 2 3 * +]
[ 0 10 %x RANGE 2 %x * =%y %y 1 +]
refused at 1:2
version $version ($version), own classes 1"
check_output() { # name, then the program
    local name=$1 out
    shift
    out=$(timeout 10 "$@" '1+2*3' 'x[0,10];y=2*x;y+1' '2(3)') || fail "$name consumer failed"
    [ "$out" = "$expected" ] || fail "$name consumer wrote:
$out"
    echo "$name consumer: ok"
}

# Through the CMake package.
timeout 120 cmake -S "$consumer_source" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="${flags[*]}" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configuring the consumer"; }
timeout 300 cmake --build "$work/cmake-build" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "building the consumer with find_package(Vantrel)"; }
check_output "find_package(Vantrel)" "$work/cmake-build/consumer"

# Through pkg-config. Qt 5 is built with reduced relocations, so code that includes its headers
# must be position-independent (-fPIC), which Qt's pkg-config files leave to the user.
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name vantrel.pc)")
export PKG_CONFIG_PATH
pc_flags=$(pkg-config --cflags --libs vantrel-qt) || fail "pkg-config does not know vantrel-qt"
includedir=$(pkg-config --variable=includedir vantrel)
[ "$(realpath "$includedir")" = "$(realpath "$prefix/include")" ] ||
    fail "pkg-config does not point into the moved prefix: $includedir"
# shellcheck disable=SC2086 # the flags are a word list
timeout 300 "$cxx" -std=c++17 -fPIC "${flags[@]}" "$consumer_source/main.cpp" -o "$work/pc-consumer" \
    $pc_flags >"$work/pc.log" 2>&1 || { cat "$work/pc.log"; fail "building the consumer with pkg-config"; }
check_output "pkg-config" "$work/pc-consumer"


# A C program through pkg-config, with the C compiler, and no Qt.
c_flags=$(pkg-config --cflags --libs vantrel) || fail "pkg-config does not know vantrel"
grep -qE -- "-lQt|QtCore" <<<"$c_flags" && fail "pkg-config's vantrel names Qt: $c_flags"
# shellcheck disable=SC2086 # the flags are a word list
timeout 120 cc "${flags[@]}" "$c_consumer" -o "$work/c-consumer" $c_flags >"$work/c.log" 2>&1 ||
    { cat "$work/c.log"; fail "building a C program with pkg-config's vantrel"; }
check_c_consumer "pkg-config" "$work/c-consumer"

# The same program through the CMake package in a project of the language C alone, which must
# neither look for Qt nor lack the static library's C++ runtime; asking it for the Qt layer is a
# plain error.
c_configure() { # build folder, then further options
    local dir=$1
    shift
    timeout 120 cmake -S "$c_project" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" \
        -DC_CONSUMER_SOURCE="$c_consumer" -DCMAKE_C_FLAGS="${flags[*]}" "$@" >"$dir.log" 2>&1
}
c_configure "$work/c-cmake" || { cat "$work/c-cmake.log"; fail "configuring the C-only project"; }
timeout 120 cmake --build "$work/c-cmake" >"$work/c-cmake-build.log" 2>&1 ||
    { cat "$work/c-cmake-build.log"; fail "building the C-only project with Vantrel::vantrel"; }
check_c_consumer "find_package(Vantrel)" "$work/c-cmake/c_consumer"
c_configure "$work/c-cmake-qt" -DASK_FOR_QT=ON &&
    fail "a C-only project got the component Qt"
grep -q "Qt layer is C++: the project must enable the language CXX" "$work/c-cmake-qt.log" ||
    { cat "$work/c-cmake-qt.log"; fail "a C-only project asking for Qt is not told why it fails"; }
echo "C-only project asking for Qt: refused with the reason"
