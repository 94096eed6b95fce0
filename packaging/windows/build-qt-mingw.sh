#!/usr/bin/env bash
# Builds the Qt that the Windows build links and ships: Qt 6.4.2's qtbase (Core, Gui, Widgets,
# Test and the "windows" platform plugin; shared libraries, Release, stripped) for
# x86_64-w64-mingw32, from Debian 12's source package qt6-base 6.4.2+dfsg-10 with Debian's
# MinGW-w64 cross compiler (POSIX threads) and the project's toolchain file. The host's Qt 6.4.2
# (qt6-base-dev-tools: moc, rcc, uic) serves as QT_HOST_PATH.
#
#   PREFIX=/where/to/install bash packaging/windows/build-qt-mingw.sh
#
# It takes about an hour on two cores shared with other work (20 minutes on two quiet ones) and
# about 1 GB of disk for the source and the build tree. Environment: PREFIX (required), WORK
# (source, build tree and logs; default PREFIX's folder/qt-mingw-work), JOBS (default: the
# number of cores), PACK=1 also packs the installed tree as PREFIX.tar.xz, the form
# VANTREL_MINGW_QT accepts. Installing packages and adding Debian's source archive to apt's
# list (if missing) need root; sudo is used when not run as root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
toolchain=$(cd "$here/../../cmake" && pwd)/mingw-w64-x86_64.cmake
: "${PREFIX:?set PREFIX to the folder to install Qt into}"
PREFIX=$(realpath -m "$PREFIX")
WORK=$(realpath -m "${WORK:-$(dirname "$PREFIX")/qt-mingw-work}")
JOBS=${JOBS:-$(nproc)}
version=6.4.2+dfsg-10
src=$WORK/qtsrc/qt6-base-6.4.2+dfsg
build=$WORK/build
logs=$WORK/logs
mkdir -p "$WORK" "$logs"
sudo=()
((EUID == 0)) || sudo=(sudo)

stamp() { date +%s; }
t0=$(stamp)

# 1. Tools: the cross compiler (POSIX threads), CMake, Ninja, Perl (syncqt.pl), dpkg-source and
#    the host Qt.
echo "Installing the tools"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
    cmake ninja-build perl dpkg-dev xz-utils qt6-base-dev qt6-base-dev-tools \
    >"$logs/apt.log"

# 2. The source, with Debian's patches applied by dpkg-source. apt-get source needs a deb-src
#    entry, which Debian's images often lack: one is added beside debian.sources, with the same
#    archive, suite and key.
if [ ! -d "$src" ]; then
    if ! apt-get source --print-uris qt6-base="$version" >/dev/null 2>&1; then
        echo "Adding Debian's source archive to apt's list"
        "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
        "${sudo[@]}" apt-get update -qq
    fi
    echo "Fetching qt6-base $version"
    mkdir -p "$WORK/qtsrc"
    (cd "$WORK/qtsrc" && apt-get source qt6-base="$version" >"$logs/apt-source.log" 2>&1) ||
        { tail -20 "$logs/apt-source.log"; exit 1; }
fi
t1=$(stamp)

# 3. Configure. Everything but Core, Gui, Widgets and Test is off. The +dfsg source lacks
#    src/3rdparty/{wintab,iaccessible2,sqlite}: wintab is needed only by the tablet support of
#    the windows plugin (FEATURE_tabletevent), iaccessible2 by nothing in 6.4 (accessibility goes
#    through UI Automation, whose headers MinGW-w64 has), sqlite only by the SQL module.
#    FEATURE_directwrite3 must go with FEATURE_direct2d: in 6.4.2 QtGui compiles
#    QWindowsDirectWriteFontDatabase only when direct2d is on, but the windows plugin uses it
#    whenever directwrite3 is on, so qwindows.dll fails to link. FEATURE_freetype=OFF also drops
#    the "offscreen" platform plugin, so the tests run on the "windows" plugin on an X server.
#    The third-party code the Windows build needs (zlib, libpng, pcre2, harfbuzz,
#    double-conversion, md4c) is Qt's bundled copy: Debian has no MinGW packages of them.
echo "Configuring (logs in $logs)"
rm -rf "$build"
mkdir -p "$build"
cd "$build"
nice -n 10 cmake -G Ninja "$src" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/"$(uname -m)"-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF \
    -DQT_BUILD_TESTS=OFF \
    -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
    -DINPUT_opengl=no \
    -DFEATURE_sql=OFF \
    -DFEATURE_network=OFF \
    -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_direct2d=OFF \
    -DFEATURE_directwrite3=OFF \
    -DFEATURE_freetype=OFF \
    -DFEATURE_fontconfig=OFF \
    -DFEATURE_icu=OFF \
    -DFEATURE_zstd=OFF \
    -DFEATURE_jpeg=OFF \
    -DFEATURE_gif=OFF \
    -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_png=OFF \
    -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_androiddeployqt=OFF \
    >"$logs/configure.log" 2>&1 || { tail -60 "$logs/configure.log"; exit 1; }
t2=$(stamp)

# 4. Build and install, stripped.
echo "Building Qt with $JOBS jobs: about an hour"
nice -n 10 cmake --build . --parallel "$JOBS" >"$logs/build.log" 2>&1 ||
    { tail -60 "$logs/build.log"; exit 1; }
t3=$(stamp)
rm -rf "$PREFIX"
cmake --install . --strip >"$logs/install.log" 2>&1
t4=$(stamp)

du -sh "$PREFIX"
if [ "${PACK:-0}" = 1 ]; then
    tar -C "$(dirname "$PREFIX")" -cJf "$PREFIX.tar.xz" "$(basename "$PREFIX")"
    ls -l "$PREFIX.tar.xz"
fi
echo "source: $((t1 - t0)) s; configure: $((t2 - t1)) s; build: $((t3 - t2)) s;" \
    "install: $((t4 - t3)) s; total: $(($(stamp) - t0)) s"
