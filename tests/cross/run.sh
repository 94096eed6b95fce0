#!/bin/bash
# Cross-builds the translator's core and its own tests, tst_core (the shared case table, deep
# input, a small caller stack, threads) and tst_unicodetext (its UTF-8 and UTF-16 codec), with
# Debian's cross compilers, configured as on a machine without Qt (which builds and installs the
# core alone), installs the core into BUILD_ROOT/PROCESSOR/installed, and runs the tests under
# qemu's user-mode emulation. Linking statically spares qemu a sysroot. Every processor is tried,
# and the summary names each one's outcome.
# Usage: run.sh SOURCE_DIR BUILD_ROOT LEVELS [PROCESSOR...]
#   PROCESSOR: aarch64, i686, s390x or riscv64, or clang-O0 or clang-i686 (all six when none is
#   named); LEVELS sizes the deep input for the emulator's speed.
# clang-O0 is this machine's processor with Clang, unoptimised (Clang's frames are the largest):
# every nested form of the language as deep as its table says, a million levels for most.
# clang-i686 compiles the core with Clang for i686, warnings as errors (Clang rejects narrowings
# on 32-bit processors that GCC only warns about), and runs nothing.
set -u
source_dir=$1
build_root=$2
levels=$3
shift 3
processors=("$@")
((${#processors[@]})) || processors=(aarch64 i686 s390x riscv64 clang-O0 clang-i686)
jobs=$(nproc)

# Clang's build under memcheck: valgrind must read its debug information (Clang's default DWARF
# 5 is beyond Debian 12's valgrind) and find no error, through deep input on fresh stacks.
valgrind_reads() {
    echo "== clang-O0: tst_core under valgrind"
    if valgrind --error-exitcode=1 --exit-on-first-error=yes "$1" 3000 >>"$log" 2>&1 &&
        ! grep -q 'unhandled dwarf2\|debuginfo file' "$log"; then
        return 0
    fi
    tail -n 20 "$log"
    return 1
}

summary=()
status=0
for processor in "${processors[@]}"; do
    dir=$build_root/$processor
    log=$dir.log
    mkdir -p "$build_root"
    targets=(tst_core tst_unicodetext vantrel_core vantrel_shared)
    if [ "$processor" = clang-i686 ]; then
        echo "== $processor: compiling the core with clang++ for i686, warnings as errors"
        configuration=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
            -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=i686
            -DCMAKE_C_COMPILER=clang -DCMAKE_C_COMPILER_TARGET=i686-linux-gnu
            -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_TARGET=i686-linux-gnu
            -DCMAKE_ASM_COMPILER_TARGET=i686-linux-gnu -DCMAKE_CXX_FLAGS=-Werror)
        targets=(vantrel_core vantrel_shared)
    elif [ "$processor" = clang-O0 ]; then
        echo "== $processor: building with clang++ -O0 for this machine"
        configuration=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang
            -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_CORE_TEST_EVERY_FORM=ON)
    else
        triplet=$processor-linux-gnu
        case $processor in
        i686) qemu=qemu-i386-static ;;
        *) qemu=qemu-$processor-static ;;
        esac
        echo "== $processor: building with $triplet-g++, running under $qemu"
        configuration=(-DCMAKE_BUILD_TYPE=Release
            -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$processor"
            -DCMAKE_C_COMPILER="$triplet-gcc" -DCMAKE_CXX_COMPILER="$triplet-g++"
            -DCMAKE_EXE_LINKER_FLAGS=-static -DCMAKE_CROSSCOMPILING_EMULATOR="$qemu")
    fi
    start=$SECONDS
    if ! cmake -S "$source_dir" -B "$dir" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt5=ON -DVANTREL_BUILD_PYTHON=OFF "${configuration[@]}" \
        -DVANTREL_CORE_TEST_LEVELS="$levels" >"$log" 2>&1 ||
        ! cmake --build "$dir" -j"$jobs" --target "${targets[@]}" >>"$log" 2>&1 ||
        ! cmake --install "$dir" --prefix "$dir/installed" >>"$log" 2>&1; then
        tail -n 30 "$log"
        summary+=("$processor: FAILED to build (see $log)")
        status=1
        continue
    fi
    if [ "$processor" = clang-i686 ]; then
        summary+=("$processor: the core compiled without a warning")
        continue
    fi
    if ! ctest --test-dir "$dir" -R '^core(_unicodetext)?$' --output-on-failure --timeout 900; then
        summary+=("$processor: FAILED")
        status=1
    elif [ "$processor" = clang-O0 ] && ! valgrind_reads "$dir/bin/tst_core"; then
        summary+=("$processor: FAILED under valgrind (see $log)")
        status=1
    else
        summary+=("$processor: passed in $((SECONDS - start)) s ($levels levels)")
    fi
done
printf '%s\n' "The core on other processors and compilers:" "${summary[@]}"
exit $status
