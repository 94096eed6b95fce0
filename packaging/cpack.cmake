# Debian packages, made in a build tree with: cpack -G DEB
#
# Two packages: vantrel (the programs, the help page, desktop integration and manual pages)
# and vantrel-dev (the translator library with its header, CMake package and pkg-config file).
# The programs' dependencies come from dpkg-shlibdeps, which needs dpkg-dev and file.
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "the Vantrel Expression Converter authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY vantrel)
set(CPACK_STRIP_FILES ON)

set(VANTREL_PACKAGE_MAINTAINER
    "Vantrel Expression Converter authors <maintainers@vantrel.org>"
    CACHE STRING "Maintainer named in the Debian packages")
set(CPACK_PACKAGE_CONTACT "${VANTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTREL_PACKAGE_MAINTAINER}")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME vantrel)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION math)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# Help opens its page through the desktop's handler for file URLs, which Qt reaches through
# xdg-open; without it the button does nothing.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS xdg-utils)
# Each description's first line is the package's synopsis; CPack would put a package-wide
# summary in front of it if CPACK_PACKAGE_DESCRIPTION_SUMMARY were set.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "translate infix expressions into postfix (Reverse Polish) notation
The Vantrel Expression Converter rewrites a mathematical expression from
ordinary infix notation into postfix text for a stack-based evaluator. It
understands numbers, variables, the arithmetic operators, sixteen
one-argument functions, min and max, conditional expressions, assignments
and range declarations.

This package contains the dialog, vantrel, and the command-line filter
vantrel-translate, which translates arguments, standard input or every
line of standard input.")

if(QT_VERSION_MAJOR EQUAL 5)
    set(vantrel_qt_dev_package qtbase5-dev)
else()
    set(vantrel_qt_dev_package qt${QT_VERSION_MAJOR}-base-dev)
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME vantrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${vantrel_qt_dev_package} (>= ${QT_VERSION_MAJOR}.${QT_VERSION_MINOR})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "infix to postfix expression translator (development files)
The translator of the Vantrel Expression Converter as a static library for
other programs: the header vantrel/translateinfix.h, the CMake package
Vantrel with the target Vantrel::translator, and the pkg-config file
vantrel.pc. It needs Qt ${QT_VERSION_MAJOR} Core.")

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows/cpack-windows.cmake)
endif()

include(CPack)
