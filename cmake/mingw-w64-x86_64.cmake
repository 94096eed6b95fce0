# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers, POSIX thread model: the
# variant the Qt libraries shipped with the programs are built with, whose runtime they share.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=/path/to/qt6-mingw -DQT_HOST_PATH=/usr \
#         -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
#
# The host's Qt (qt6-base-dev-tools) supplies moc, rcc and uic; the target's Qt comes from
# CMAKE_PREFIX_PATH. The same file builds that Qt (packaging/windows/build-qt-mingw.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VANTREL_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER /usr/bin/${VANTREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${VANTREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${VANTREL_MINGW_TRIPLET}-windres)

# Libraries, headers and CMake packages come only from the MinGW sysroot and the prefixes in
# CMAKE_PREFIX_PATH; programs come from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
