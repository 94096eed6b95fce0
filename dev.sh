#!/usr/bin/env bash
# Builds and starts the converter (./dev.sh start), builds and runs every test (./dev.sh test), or
# cross-builds the Windows programs, tests them under Wine and makes the Windows packages
# (./dev.sh windows). Each installs what this machine is missing with apt-get first.
#
# The trees are CMake presets (CMakePresets.json): qt6 (build-qt6/), qt5 (build-qt5/, Debug), asan (Qt 6
# with AddressSanitizer and UndefinedBehaviorSanitizer, build-asan/), fuzz (build-fuzz/), core
# (the core alone, deep input on the caller's stack, build-core/), wasm (WebAssembly with
# emscripten: the npm package and the page, build-wasm/) and windows (build-windows/), the last
# whenever a Qt for MinGW-w64 is at hand:
#   VANTREL_MINGW_QT=PREFIX or VANTREL_MINGW_QT=ARCHIVE.tar.xz (unpacked once into
#   build-windows-qt/), or a Qt that an earlier ./dev.sh windows left in build-windows-qt/.
# Without either, ./dev.sh windows builds that Qt from Debian's source (about an hour).
# Each tree's configure and build output goes to its dev-build.log, of which only warnings and
# errors are shown; ./dev.sh test ends with one line per tree: its time and its tests' counts.
# The tests also cross-build the translator's core for aarch64, i686, s390x and riscv64
# (build-cross/), install it and run its test under qemu, build it unoptimised with Clang for
# this machine, and compile it with Clang for i686, warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(g++ make cmake qt6-base-dev)
test_packages=("${build_packages[@]}" qtbase5-dev clang libclang-rt-14-dev libbenchmark-dev
    xvfb xauth xdotool xclip imagemagick binutils-mingw-w64-x86-64 desktop-file-utils
    librsvg2-bin icoutils libxml2-utils man-db groff-base x11-utils cpp
    appstream pkg-config dpkg-dev file lintian bash-completion fish zsh vim-nox clang-format
    python3-dev python3-pytest python3-venv mypy abigail-tools gdb valgrind)

# The WebAssembly build (the wasm preset): Debian's emscripten, node and npm for the package and
# its tests, and Chromium for the page's. The tests' npm dev dependencies come from js/'s lock file.
wasm_packages=(emscripten chromium)

# The core's test on other processors: Debian's cross compilers and qemu's user-mode emulation.
cross_packages=(g++-aarch64-linux-gnu g++-i686-linux-gnu g++-s390x-linux-gnu g++-riscv64-linux-gnu
    qemu-user-static)

# The Windows build: the MinGW-w64 cross compilers, Wine (with the X libraries its display driver
# loads) and Xvfb to run the programs, the tools that read the executables' resources, NSIS, and
# ImageMagick, which draws the installer's picture from the program's icon.
# The host's Qt supplies moc, rcc and uic, and builds (in the qt6 tree, with its benchmarks) the
# Linux filter the Windows one is compared with.
windows_packages=("${build_packages[@]}" libbenchmark-dev qt6-base-dev-tools
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 binutils wine wine64
    libxi6 libxrandr2 libxrender1 libxcursor1 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1
    xvfb xauth xdotool xclip nsis icoutils imagemagick libxml2-utils unzip xz-utils)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
            missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

jobs=$(nproc)

# The build folder of a preset, from CMakePresets.json: the one binaryDir that every preset
# inherits, with the preset's name put in.
binary_dir() {
    local rule
    rule=$(sed -n 's/.*"binaryDir": *"\(.*\)".*/\1/p' CMakePresets.json | sort -u)
    if [ "$(wc -l <<<"$rule")" != 1 ]; then
        echo "CMakePresets.json names more than one binaryDir: $rule" >&2
        exit 1
    fi
    rule=${rule#'${sourceDir}/'}
    echo "${rule//'${presetName}'/$1}"
}

minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# The processor seconds this script's finished commands took, user and system together: on a
# machine shared with other work, the time a tree would take alone is nearer this (over the
# number of cores, for the builds) than the time it took.
# Sets cpu to that figure. (times must run in this shell: a subshell's children are its own.)
times_file=${TMPDIR:-/tmp}/vantrel-dev-times.$$
trap 'rm -f "$times_file"' EXIT
cpu_seconds() {
    times >"$times_file"
    cpu=$(awk 'function sec(t) { split(t, p, "m"); return p[1] * 60 + p[2] }
        NR == 2 { printf "%d\n", sec($1) + sec($2) }' "$times_file")
}

summary=()
failed=0
cpu_mark=0

# Records one line of the closing summary: name, seconds taken, what came of it, and the
# processor time taken since the previous line.
record() {
    local cpu
    cpu_seconds
    summary+=("$(printf '%-9s %8s  %s (processor time %s)' "$1" "$(minutes "$2")" "$3" \
        "$(minutes $((cpu - cpu_mark)))")")
    echo "== $1: $3 ($(minutes "$2"))"
    cpu_mark=$cpu
}

# Configures and builds a preset's tree, showing only the warnings and errors of its log.
build_tree() { # preset, then extra configure arguments
    local preset=$1 dir log
    shift
    dir=$(binary_dir "$preset")
    mkdir -p "$dir"
    log=$dir/dev-build.log
    echo "== $preset: configuring and building $dir/ (the whole output is in $log)"
    if ! { cmake --preset "$preset" "$@" && cmake --build --preset "$preset" -j"$jobs"; } \
        >"$log" 2>&1; then
        tail -n 80 "$log"
        return 1
    fi
    grep -E '(warning|error)[: ]' "$log" || true
}

# Runs a preset's tests, with the command given before ctest (for example an X server), and
# sets test_counts to what ctest reported.
test_tree() { # preset, then a command to run ctest under
    local preset=$1 dir status=0
    shift
    dir=$(binary_dir "$preset")
    "$@" ctest --preset "$preset" -j"$jobs" 2>&1 | tee "$dir/dev-test.log" || status=$?
    local total failed_tests skipped
    total=$(sed -nE 's/.* tests? failed out of ([0-9]+).*/\1/p' "$dir/dev-test.log" | tail -n 1)
    failed_tests=$(sed -nE 's/.*, ([0-9]+) tests? failed out of.*/\1/p' "$dir/dev-test.log" |
        tail -n 1)
    skipped=$(grep -c '(Skipped)$' "$dir/dev-test.log" || true)
    test_counts="${total:-?} tests, ${failed_tests:-?} failed, $skipped skipped"
    return $status
}

# One tree from configuring to its tests, with its line in the summary.
tree() { # preset, then extra configure arguments
    local preset=$1 start=$SECONDS built
    if ! build_tree "$@"; then
        record "$preset" $((SECONDS - start)) "configure or build FAILED"
        failed=1
        return
    fi
    built=$((SECONDS - start))
    if test_tree "$preset"; then
        record "$preset" $((SECONDS - start)) "built in $(minutes "$built"): $test_counts"
    else
        record "$preset" $((SECONDS - start)) "built in $(minutes "$built"): $test_counts: FAILED"
        failed=1
    fi
}

windows_qt_cache=build-windows-qt

# Sets mingw_qt to the prefix of a Qt for MinGW-w64, unpacking VANTREL_MINGW_QT's archive into
# the cache first if need be; returns 1 if there is none.
find_mingw_qt() {
    local source=${VANTREL_MINGW_QT:-} cached=$PWD/$windows_qt_cache/qt6-mingw
    if [ -z "$source" ]; then
        [ -f "$cached/lib/cmake/Qt6/Qt6Config.cmake" ] || return 1
        mingw_qt=$cached
    elif [ -d "$source" ]; then
        mingw_qt=$(realpath "$source")
    elif [ -f "$source" ]; then
        local sum
        sum="$(sha256sum <"$source" | cut -d' ' -f1)"
        if [ "$(cat "$windows_qt_cache/archive.sha256" 2>/dev/null)" != "$sum" ]; then
            echo "Unpacking $source into $windows_qt_cache/"
            rm -rf "$windows_qt_cache/unpacked" "$cached" "$windows_qt_cache/archive.sha256"
            mkdir -p "$windows_qt_cache/unpacked"
            tar -C "$windows_qt_cache/unpacked" -xJf "$source"
            local config
            config=$(find "$windows_qt_cache/unpacked" -path '*/lib/cmake/Qt6/Qt6Config.cmake' |
                head -n 1)
            [ -n "$config" ] || { echo "$source holds no Qt 6" >&2; exit 1; }
            mv "${config%/lib/cmake/Qt6/Qt6Config.cmake}" "$cached"
            rm -rf "$windows_qt_cache/unpacked"
            echo "$sum" >"$windows_qt_cache/archive.sha256"
        fi
        mingw_qt=$cached
    else
        echo "VANTREL_MINGW_QT=$source is neither a folder nor an archive" >&2
        exit 1
    fi
    [ -f "$mingw_qt/lib/cmake/Qt6/Qt6Config.cmake" ] ||
        { echo "$mingw_qt holds no Qt 6 (lib/cmake/Qt6 is missing)" >&2; exit 1; }
}

# Cross-builds into build-windows/ and runs its tests under Wine, which also make the packages
# in build-windows/packages/.
windows_leg() {
    local start=$SECONDS qt6_dir
    echo "== windows: with the Qt in $mingw_qt"
    # The Linux filter, whose answers the Windows one must give byte for byte.
    qt6_dir=$(binary_dir qt6)
    mkdir -p "$qt6_dir"
    { cmake --preset qt6 && cmake --build --preset qt6 -j"$jobs" --target vantrel-translate; } \
        >"$qt6_dir/dev-filter.log" 2>&1 || { tail -n 80 "$qt6_dir/dev-filter.log"; exit 1; }
    if ! build_tree windows -DCMAKE_PREFIX_PATH="$mingw_qt"; then
        record windows $((SECONDS - start)) "configure or build FAILED"
        failed=1
        return
    fi
    local built=$((SECONDS - start)) status=0
    # One X server for the tests that show windows; Wine's processes of the shared prefix are
    # ended before it goes.
    test_tree windows xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" || status=$?
    WINEPREFIX=$PWD/build-windows/wine wineserver -k 2>/dev/null || true
    local outcome="built in $(minutes "$built"): $test_counts"
    ((status == 0)) || { outcome+=": FAILED"; failed=1; }
    record windows $((SECONDS - start)) "$outcome"
    ls -l build-windows/packages/*.zip build-windows/packages/*.exe || true
}

print_summary() {
    echo
    local line
    for line in "${summary[@]}"; do
        echo "$line"
    done
    return $failed
}

case "${1:-}" in
start)
    install_missing "${build_packages[@]}"
    # Only the dialog and its help page; ./dev.sh test builds everything else.
    cmake --preset qt6 -DVANTREL_BUILD_BENCH=OFF >/dev/null
    cmake --build --preset qt6 -j"$jobs" --target vantrel vantrel_help_page
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
        echo "The program is built ($(binary_dir qt6)/bin/vantrel), but there is no display to show it on:" >&2
        echo "neither DISPLAY nor WAYLAND_DISPLAY is set. Run ./dev.sh start in a desktop" >&2
        echo "session or over ssh -X, or check everything without a display with ./dev.sh test." >&2
        exit 1
    fi
    exec "$(binary_dir qt6)/bin/vantrel"
    ;;
test)
    install_missing "${test_packages[@]}"
    for preset in qt6 qt5 asan fuzz core; do
        tree "$preset"
    done
    # The npm package and the page: WebAssembly, tested in node and in headless Chromium.
    install_missing "${wasm_packages[@]}"
    # A node from elsewhere (NodeSource's) brings its own npm, which Debian's would conflict with.
    command -v npm >/dev/null || install_missing npm
    if (cd js && npm ci --no-audit --no-fund --loglevel=error); then
        tree wasm
    else
        record wasm 0 "npm ci in js/ FAILED"
        failed=1
    fi
    # aarch64, i686 (32-bit), s390x (big-endian) and riscv64, a million levels deep each, and this
    # machine with Clang at -O0, every nested form as deep as its table says.
    start=$SECONDS
    if install_missing "${cross_packages[@]}"; then
        if bash tests/cross/run.sh "$PWD" "$PWD/build-cross" 1000000; then
            record cross $((SECONDS - start)) "the core's test on four processors, Clang -O0 and Clang for i686: passed"
        else
            record cross $((SECONDS - start)) "the core's test on four processors, Clang -O0 and Clang for i686: FAILED"
            failed=1
        fi
    else
        echo "SKIPPED: the core on other processors, for want of the cross compilers and qemu"
        echo "(apt-get install ${cross_packages[*]} failed)."
        summary+=("$(printf '%-9s %8s  %s' cross - "SKIPPED: no cross compilers or qemu")")
    fi
    if [ -n "${VANTREL_MINGW_QT:-}" ] || [ -d "$windows_qt_cache/qt6-mingw" ]; then
        install_missing "${windows_packages[@]}"
        find_mingw_qt || {
            echo "$windows_qt_cache/qt6-mingw holds no whole Qt:" \
                "remove it, or set VANTREL_MINGW_QT" >&2
            exit 1
        }
        windows_leg
    else
        echo "SKIPPED: the Windows build, for want of a Qt for MinGW-w64. Set VANTREL_MINGW_QT to"
        echo "its prefix or .tar.xz archive, or run ./dev.sh windows once to build one (an hour)."
        summary+=("$(printf '%-9s %8s  %s' windows - "SKIPPED: no Qt for MinGW-w64")")
    fi
    print_summary
    ;;
windows)
    install_missing "${windows_packages[@]}"
    if ! find_mingw_qt; then
        echo "No Qt for MinGW-w64: VANTREL_MINGW_QT is not set and $windows_qt_cache/ holds none."
        echo "Building Qt 6.4.2 from Debian's qt6-base source into $windows_qt_cache/qt6-mingw:"
        echo "this takes about an hour."
        PREFIX=$PWD/$windows_qt_cache/qt6-mingw WORK=$PWD/$windows_qt_cache/work JOBS=$jobs \
            bash packaging/windows/build-qt-mingw.sh
        find_mingw_qt
    fi
    windows_leg
    print_summary
    ;;
*)
    echo "usage: $0 start|test|windows" >&2
    exit 2
    ;;
esac
