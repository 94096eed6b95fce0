# What a tree builds: one option per part. The translator's core (the library) is always built;
# the other parts follow what the platform has unless they are set:
#
#   VANTREL_BUILD_DIALOG     the dialog, vantrel                      on where Qt is found
#   VANTREL_BUILD_CLI        the filter, vantrel-translate            on where Qt is found
#   VANTREL_BUILD_DOCS       the help page, doc4/Vantrel.htm          on where Qt is found
#   VANTREL_BUILD_PACKAGING  installing the programs, manual pages,   on with the three above
#                            desktop files; CPack
#   VANTREL_BUILD_PYTHON     the Python module                        on where Python's development
#                                                                     files are found
#   VANTREL_BUILD_JS         the npm package and the web page         on with emscripten
#   BUILD_TESTING            the tests (CTest's own option)           on
#   VANTREL_BUILD_BENCH      the benchmarks                           off
#   VANTREL_BUILD_FUZZ       the libFuzzer target                     off
#
# The fuzzing build instruments the translator, so it builds only what fuzzing needs: the
# other parts default to off there, and the ordinary tests are left out of it. VANTREL_CORE_ONLY
# is the older spelling of a tree without Qt: Qt is not looked for, and every part that needs it
# is off, as is the Python module. A part asked for whose requirement is missing stops configure
# with the reason.
#
# Included from the top-level CMakeLists.txt after Qt has been looked for: QT_FOUND says whether
# it was. Sets vantrel_qt_components (the Qt modules the parts need) and vantrel_build_tests (the
# test suite of the ordinary trees, BUILD_TESTING outside the fuzzing build).

if(QT_FOUND AND NOT VANTREL_BUILD_FUZZ)
    set(vantrel_qt_parts_default ON)
else()
    set(vantrel_qt_parts_default OFF)
endif()
option(VANTREL_BUILD_DIALOG "Build the dialog (needs Qt Widgets)" ${vantrel_qt_parts_default})
option(VANTREL_BUILD_CLI "Build the filter vantrel-translate (needs Qt Core)"
       ${vantrel_qt_parts_default})
option(VANTREL_BUILD_DOCS "Build and install the help page" ${vantrel_qt_parts_default})
if(VANTREL_BUILD_DIALOG AND VANTREL_BUILD_CLI AND VANTREL_BUILD_DOCS)
    set(vantrel_packaging_default ON)
else()
    set(vantrel_packaging_default OFF)
endif()
option(VANTREL_BUILD_PACKAGING
       "Install the programs with their manual pages and desktop files, and package them (CPack)"
       ${vantrel_packaging_default})

# Trees configured before the parts had options of their own hold the Python module's old
# default, on, in their cache; that one follows the platform now, as if it had never been set.
get_property(vantrel_python_help CACHE VANTREL_BUILD_PYTHON PROPERTY HELPSTRING)
if(vantrel_python_help STREQUAL "Build the Python module where Python's development files are found"
   AND VANTREL_BUILD_PYTHON)
    unset(VANTREL_BUILD_PYTHON CACHE)
endif()

# Python loads the module into its own process, which a sanitizer's runtime (also the fuzzing
# build's) must start with, and a cross build has no Python of its processor to build for.
set(vantrel_python_obstacle "")
if(VANTREL_CORE_ONLY)
    set(vantrel_python_obstacle "VANTREL_CORE_ONLY leaves it out")
elseif(VANTREL_SANITIZE OR VANTREL_BUILD_FUZZ)
    set(vantrel_python_obstacle "Python cannot load a module built with sanitizers")
elseif(CMAKE_CROSSCOMPILING OR WIN32)
    set(vantrel_python_obstacle "a cross build has no Python of its processor to build for")
endif()
if(NOT vantrel_python_obstacle AND (VANTREL_BUILD_PYTHON OR NOT DEFINED VANTREL_BUILD_PYTHON))
    # The system's Python, which the Debian package is for, before any other on the path.
    if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
        set(Python3_EXECUTABLE /usr/bin/python3)
    endif()
    find_package(Python3 COMPONENTS Interpreter Development.Module)
    if(NOT Python3_Development.Module_FOUND)
        set(vantrel_python_obstacle "Python's development files were not found")
    endif()
endif()
if(vantrel_python_obstacle)
    set(vantrel_python_default OFF)
else()
    set(vantrel_python_default ON)
endif()
option(VANTREL_BUILD_PYTHON "Build the Python module (needs Python's development files)"
       ${vantrel_python_default})

if(EMSCRIPTEN)
    set(vantrel_js_default ON)
else()
    set(vantrel_js_default OFF)
endif()
option(VANTREL_BUILD_JS "Build the npm package and the web page (needs emscripten)"
       ${vantrel_js_default})

# The older spelling turns the parts that need Qt, and the Python module, off whatever the cache
# holds; a part that was on says so.
if(VANTREL_CORE_ONLY)
    foreach(part DIALOG CLI DOCS PACKAGING PYTHON)
        if(VANTREL_BUILD_${part})
            message(WARNING "VANTREL_CORE_ONLY turns VANTREL_BUILD_${part} off")
        endif()
        set(VANTREL_BUILD_${part} OFF)
    endforeach()
endif()

if(BUILD_TESTING AND NOT VANTREL_BUILD_FUZZ)
    set(vantrel_build_tests ON)
else()
    set(vantrel_build_tests OFF)
endif()

# What each part needs, said before anything is built.
if(VANTREL_CORE_ONLY)
    set(vantrel_no_qt "VANTREL_CORE_ONLY leaves Qt unsearched")
else()
    set(vantrel_no_qt "no Qt was found")
endif()
foreach(part DIALOG CLI)
    if(VANTREL_BUILD_${part} AND NOT QT_FOUND)
        message(FATAL_ERROR "VANTREL_BUILD_${part} needs Qt, but ${vantrel_no_qt}; "
                            "install Qt or configure with -DVANTREL_BUILD_${part}=OFF")
    endif()
endforeach()
if(VANTREL_BUILD_PACKAGING
   AND NOT (VANTREL_BUILD_DIALOG AND VANTREL_BUILD_CLI AND VANTREL_BUILD_DOCS))
    message(FATAL_ERROR "VANTREL_BUILD_PACKAGING needs the dialog, the filter and the help page "
                        "(VANTREL_BUILD_DIALOG, VANTREL_BUILD_CLI and VANTREL_BUILD_DOCS on)")
endif()
if(VANTREL_BUILD_PYTHON AND vantrel_python_obstacle)
    message(FATAL_ERROR "VANTREL_BUILD_PYTHON cannot be on here: ${vantrel_python_obstacle}; "
                        "configure with -DVANTREL_BUILD_PYTHON=OFF")
endif()
if(VANTREL_BUILD_JS AND NOT EMSCRIPTEN)
    message(FATAL_ERROR "VANTREL_BUILD_JS needs emscripten's toolchain (the wasm preset)")
endif()
if(VANTREL_BUILD_FUZZ AND NOT QT_FOUND)
    message(FATAL_ERROR "VANTREL_BUILD_FUZZ needs Qt Core for its oracle, but ${vantrel_no_qt}")
endif()
# The benchmarks share the tests' inputs and helpers, and time the filter.
if(VANTREL_BUILD_BENCH AND NOT (vantrel_build_tests AND VANTREL_BUILD_CLI))
    message(FATAL_ERROR "VANTREL_BUILD_BENCH needs BUILD_TESTING and VANTREL_BUILD_CLI, "
                        "outside the fuzzing build")
endif()

# Qt's modules for the parts: Core for the Qt layer, Widgets for the dialog and the tests (which
# also show widgets), Test for the tests.
set(vantrel_qt_components Core)
if(VANTREL_BUILD_DIALOG OR vantrel_build_tests)
    list(APPEND vantrel_qt_components Gui Widgets)
endif()
if(vantrel_build_tests)
    list(APPEND vantrel_qt_components Test)
endif()
