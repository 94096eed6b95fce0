# Debian packages, made in a build tree with: cpack -G DEB
#
# Packages, split as Debian splits a library: vantrel (the programs, the help page, desktop
# integration and their manual pages), libvantrelN (the shared library, with its symbols file),
# libvantrel-dev (headers, the static library, the CMake package, the pkg-config files and
# vantrel(3)), python3-vantrel (the Python module, when it is built) and vantrel-common (the
# language's manual page, vantrel(7), which the others recommend). Dependencies on shared
# libraries come from dpkg-shlibdeps, which needs dpkg-dev and file.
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
set(CPACK_COMPONENTS_ALL runtime library development manual)
if(TARGET vantrel_python)
    list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME vantrel)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION math)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# Help opens its page through the desktop's handler for file URLs, which Qt reaches through
# xdg-open; without it the button does nothing.
# Every package but the shared library's recommends the language's manual page, which each of
# them refers to.
set(vantrel_manual_package vantrel-common)
set(vantrel_recommends_manual "${vantrel_manual_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "xdg-utils, ${vantrel_recommends_manual}")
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

set(vantrel_library_package libvantrel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${vantrel_library_package})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS ON)
# The symbols file tells dpkg-shlibdeps of programs that use the library which version each
# symbol came with; the trigger runs ldconfig after the library is installed or removed.
set(vantrel_library_control ${CMAKE_BINARY_DIR}/packaging/debian-library)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/libvantrel.symbols.in
               ${vantrel_library_control}/symbols @ONLY)
file(WRITE ${vantrel_library_control}/triggers "activate-noawait ldconfig\n")
file(WRITE ${vantrel_library_control}/shlibs
     "libvantrel ${PROJECT_VERSION_MAJOR} ${vantrel_library_package} (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${vantrel_library_control}/symbols
    ${vantrel_library_control}/shlibs ${vantrel_library_control}/triggers)
# The trigger does what CPack's own maintainer scripts would.
set(CPACK_ADD_LDCONFIG_CALL 0)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "infix to postfix expression translator (shared library)
The translator of the Vantrel Expression Converter as a shared library with
a C interface and a C++ one, for programs in C, C++ and any language that
can call C. It needs nothing but the C and C++ standard libraries.")

if(QT_VERSION_MAJOR EQUAL 5)
    set(vantrel_qt_dev_package qtbase5-dev)
else()
    set(vantrel_qt_dev_package qt${QT_VERSION_MAJOR}-base-dev)
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvantrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The Qt development package serves only the Qt layer's header, so C and plain C++ programs
# can do without it.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${vantrel_library_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "${vantrel_recommends_manual}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS
    "${vantrel_qt_dev_package} (>= ${QT_VERSION_MAJOR}.${QT_VERSION_MINOR})")
# Before 2.0.0 the development files came in vantrel-dev.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_CONFLICTS vantrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_REPLACES vantrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "infix to postfix expression translator (development files)
The translator of the Vantrel Expression Converter for other programs: the
C header vantrel/vantrel.h, the C++ header vantrel/translation.h and the Qt
layer vantrel/translateinfix.h; the static library; the CMake package
Vantrel with the targets Vantrel::vantrel and Vantrel::translator (the Qt
layer); the pkg-config files vantrel and vantrel-qt; and the manual page
vantrel(3). Only the Qt layer needs Qt ${QT_VERSION_MAJOR} Core.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vantrel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
if(TARGET vantrel_python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${vantrel_python_next_minor})")
endif()
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "${vantrel_recommends_manual}")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "infix to postfix expression translator (Python 3 module)
The translator of the Vantrel Expression Converter for Python: the module
vantrel, with translate(), translate_detailed() and TranslationError.
Translations release the GIL, so threads translate in parallel.")

set(CPACK_DEBIAN_MANUAL_PACKAGE_NAME ${vantrel_manual_package})
set(CPACK_DEBIAN_MANUAL_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_MANUAL_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_MANUAL_DESCRIPTION
    "infix to postfix expression translator (manual of the language)
The manual page vantrel(7) of the Vantrel Expression Converter: the input
language, the postfix text it is translated into, and every reason an
input may be refused, with examples. The program vantrel-translate, the
library and the Python module vantrel all refer to it.")

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows/cpack-windows.cmake)
endif()

include(CPack)
