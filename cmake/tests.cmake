# How the project declares its tests. Included from tests/CMakeLists.txt when BUILD_TESTING is on.
#
#   vantrel_add_qtest(NAME <test> PROGRAM <target> SOURCES <file>...
#                     [LIBRARIES <library>...] [DEFINITIONS <definition>...]
#                     [LABELS <label>...] [ENVIRONMENT <VAR=value>...] [ARGUMENTS <argument>...]
#                     [TIMEOUT <seconds>] [WINE])
#
# builds the QtTest program <target> from the sources and runs it as the test <test> with the
# labels given, on Qt's offscreen platform so that no display is needed. A program marked WINE
# is also built in the Windows cross build, where it runs as windows_<test> under Wine
# (tests/windows/wine.sh), labelled windows besides its own labels; programs without WINE are
# left out of that build.
#
# Labels pick what ctest runs: translator, cli, dialog, packaging, windows, and slow for the
# tests that take most of a tree's time (ctest -LE slow leaves them out).

set(VANTREL_WINE bash ${PROJECT_SOURCE_DIR}/tests/windows/wine.sh)
# The time limit of the tests under Wine allows for a machine whose cores other builds share,
# where a test takes several times what it takes alone: the translator's tests take about 7
# minutes alone and took more than 15 at a load average of 30 to 50, the packages nearly 6.
# QtTest's own limit for one test function (5 minutes) would end the translator's small-stack
# nesting there, so it is the test's limit too.
set(VANTREL_WINDOWS_TEST_TIMEOUT 1800)
# The Wine prefix is the build tree's own. QtTest's output would otherwise go to the Windows
# debugger channel and be lost.
set(VANTREL_WINE_ENVIRONMENT VANTREL_WINEPREFIX=${CMAKE_BINARY_DIR}/wine QT_FORCE_STDERR_LOGGING=1
                             QTEST_FUNCTION_TIMEOUT=${VANTREL_WINDOWS_TEST_TIMEOUT}000)

function(vantrel_add_qtest)
    cmake_parse_arguments(PARSE_ARGV 0 arg "WINE" "NAME;PROGRAM;TIMEOUT"
                          "SOURCES;LIBRARIES;DEFINITIONS;LABELS;ENVIRONMENT;ARGUMENTS")
    if(NOT arg_NAME OR NOT arg_PROGRAM OR NOT arg_SOURCES)
        message(FATAL_ERROR "vantrel_add_qtest needs NAME, PROGRAM and SOURCES")
    endif()
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vantrel_add_qtest: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(WIN32 AND NOT arg_WINE)
        return()
    endif()

    add_executable(${arg_PROGRAM} ${arg_SOURCES})
    target_link_libraries(${arg_PROGRAM} PRIVATE ${arg_LIBRARIES} Qt::Test)
    if(arg_DEFINITIONS)
        target_compile_definitions(${arg_PROGRAM} PRIVATE ${arg_DEFINITIONS})
    endif()

    if(WIN32)
        # The Windows Qt has no offscreen platform; the tests that show windows use Qt's windows
        # platform on the X server that ./dev.sh or wine.sh starts.
        add_dependencies(${arg_PROGRAM} vantrel_windows_runtime)
        set(name windows_${arg_NAME})
        set(command ${VANTREL_WINE} $<TARGET_FILE:${arg_PROGRAM}>)
        set(labels windows ${arg_LABELS})
        set(environment ${VANTREL_WINE_ENVIRONMENT} ${arg_ENVIRONMENT})
        set(arg_TIMEOUT ${VANTREL_WINDOWS_TEST_TIMEOUT})
    else()
        set(name ${arg_NAME})
        set(command ${arg_PROGRAM})
        set(labels ${arg_LABELS})
        set(environment QT_QPA_PLATFORM=offscreen ${arg_ENVIRONMENT})
    endif()

    add_test(NAME ${name} COMMAND ${command} ${arg_ARGUMENTS})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${environment}")
    if(arg_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
endfunction()
