#!/usr/bin/env bash
# Builds and starts the converter (./dev.sh start) or builds and runs every test (./dev.sh test).
# Either installs what this machine is missing with apt-get first. The tests build four trees:
# Qt 6 (build/), Qt 5 (build-qt5/), Qt 6 with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and the fuzzer (build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(g++ make cmake qt6-base-dev)
test_packages=("${build_packages[@]}" qtbase5-dev clang libclang-rt-14-dev libbenchmark-dev
    xvfb xauth xdotool xclip imagemagick binutils-mingw-w64-x86-64 desktop-file-utils
    librsvg2-bin icoutils libxml2-utils man-db groff-base x11-utils cpp
    appstream pkg-config dpkg-dev file lintian bash-completion fish zsh vim-nox)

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
    ;;
*)
    echo "usage: $0 start|test" >&2
    exit 2
    ;;
esac
