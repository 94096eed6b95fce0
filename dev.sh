#!/usr/bin/env bash
# Builds and starts the converter (./dev.sh start), builds and runs every test (./dev.sh test), or
# cross-builds the Windows programs, tests them under Wine and makes the Windows packages
# (./dev.sh windows). Each installs what this machine is missing with apt-get first. The tests
# build four trees: Qt 6 (build/), Qt 5 (build-qt5/), Qt 6 with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/) and the fuzzer (build-fuzz/), and a fifth, the Windows
# build (build-windows/), whenever a Qt for MinGW-w64 is at hand:
#   VANTREL_MINGW_QT=PREFIX or VANTREL_MINGW_QT=ARCHIVE.tar.xz (unpacked once into
#   build-windows-qt/), or a Qt that an earlier ./dev.sh windows left in build-windows-qt/.
# Without either, ./dev.sh windows builds that Qt from Debian's source (about an hour). The tests
# also cross-build the translator's core for aarch64, i686, s390x and riscv64 (build-cross/) and
# run its test under qemu.
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(g++ make cmake qt6-base-dev)
test_packages=("${build_packages[@]}" qtbase5-dev clang libclang-rt-14-dev libbenchmark-dev
    xvfb xauth xdotool xclip imagemagick binutils-mingw-w64-x86-64 desktop-file-utils
    librsvg2-bin icoutils libxml2-utils man-db groff-base x11-utils cpp
    appstream pkg-config dpkg-dev file lintian bash-completion fish zsh vim-nox python3-dev
    python3-pytest abigail-tools)

# The core's test on other processors: Debian's cross compilers and qemu's user-mode emulation.
cross_packages=(g++-aarch64-linux-gnu g++-i686-linux-gnu g++-s390x-linux-gnu g++-riscv64-linux-gnu
    qemu-user-static)

# The Windows build: the MinGW-w64 cross compilers, Wine (with the X libraries its display driver
# loads) and Xvfb to run the programs, the tools that read the executables' resources, and NSIS.
# The host's Qt supplies moc, rcc and uic, and builds the Linux filter the Windows one is
# compared with.
windows_packages=("${build_packages[@]}" qt6-base-dev-tools g++-mingw-w64-x86-64-posix
    gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 binutils wine wine64
    libxi6 libxrandr2 libxrender1 libxcursor1 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1
    xvfb xauth xdotool xclip nsis icoutils libxml2-utils unzip xz-utils)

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

build() { # build directory, then extra configure arguments
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j"$jobs"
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
    echo "Windows build with the Qt in $mingw_qt"
    # The Linux filter, whose answers the Windows one must give byte for byte.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j"$jobs" --target vantrel-translate
    cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH="$mingw_qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(uname -m)-linux-gnu/cmake" \
        -DVANTREL_LINUX_FILTER="$PWD/build/bin/vantrel-translate"
    cmake --build build-windows -j"$jobs"
    # One X server for the tests that show windows; Wine's processes of the shared prefix are
    # ended before it goes.
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
        status=0
        ctest --test-dir build-windows --output-on-failure -j"$1" || status=$?
        WINEPREFIX=$PWD/build-windows/wine wineserver -k 2>/dev/null
        exit $status' bash "$jobs"
    ls -l build-windows/packages/*.zip build-windows/packages/*.exe
}

case "${1:-}" in
start)
    install_missing "${build_packages[@]}"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # Only the dialog and its help page; ./dev.sh test builds everything else.
    cmake --build build -j"$jobs" --target vantrel vantrel_help_page
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
        echo "The program is built (build/bin/vantrel), but there is no display to show it on:" >&2
        echo "neither DISPLAY nor WAYLAND_DISPLAY is set. Run ./dev.sh start in a desktop session" >&2
        echo "or over ssh -X, or check everything without a display with ./dev.sh test." >&2
        exit 1
    fi
    exec build/bin/vantrel
    ;;
test)
    install_missing "${test_packages[@]}"
    build build -DVANTREL_BUILD_BENCH=ON
    ctest --test-dir build --output-on-failure -j"$jobs"
    build build-qt5 -DVANTREL_QT_VERSION=5
    ctest --test-dir build-qt5 --output-on-failure -j"$jobs"
    build build-asan -DVANTREL_SANITIZE=ON
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
    build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_BUILD_FUZZ=ON
    ctest --test-dir build-fuzz --output-on-failure
    # aarch64, i686 (32-bit), s390x (big-endian) and riscv64, a million levels deep each.
    if install_missing "${cross_packages[@]}"; then
        bash tests/cross/run.sh "$PWD" "$PWD/build-cross" 1000000
    else
        echo "SKIPPED: the core on other processors, for want of the cross compilers and qemu"
        echo "(apt-get install ${cross_packages[*]} failed)."
    fi
    if [ -n "${VANTREL_MINGW_QT:-}" ] || [ -d "$windows_qt_cache/qt6-mingw" ]; then
        install_missing "${windows_packages[@]}"
        find_mingw_qt || {
            echo "$windows_qt_cache/qt6-mingw holds no whole Qt: remove it, or set VANTREL_MINGW_QT" >&2
            exit 1
        }
        windows_leg
    else
        echo "SKIPPED: the Windows build, for want of a Qt for MinGW-w64. Set VANTREL_MINGW_QT to"
        echo "its prefix or .tar.xz archive, or run ./dev.sh windows once to build one (an hour)."
    fi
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
    ;;
*)
    echo "usage: $0 start|test|windows" >&2
    exit 2
    ;;
esac
