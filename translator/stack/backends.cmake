# The stack backends: how the stack room (stackroom.h) gives deep input room, one per build.
#
#   backend      segments for deep input                  the switch onto them
#   <assembly>   mapped with a guard (segment_posix.cpp)  the architecture's own (switch/<name>.S)
#   portable     mapped with a guard (segment_posix.cpp)  makecontext once, then _setjmp/_longjmp
#   fibers       Windows fibers (segment_windows.cpp), which map and switch
#   none         none: nested constructs stay on the caller's stack, within a budget of levels
#                sized from the thread's stack (stackroom_none.cpp, threadstack.cpp)
#
# VANTREL_STACK_SWITCH chooses: auto (the default) takes fibers on Windows, none on WebAssembly,
# the architecture's assembly switch where the table below has one, else the portable switch
# where the C library has makecontext, else none; portable and none force those.
# VANTREL_PORTABLE_STACK_SWITCH=ON stays as another name for portable.
#
# Sets vantrel_stack_backend and the target vantrel_stackroom.

set(VANTREL_STACK_SWITCH auto CACHE STRING
    "How deep input gets stack room: auto, portable or none (see translator/stack/backends.cmake)")
set_property(CACHE VANTREL_STACK_SWITCH PROPERTY STRINGS auto portable none)
set(VANTREL_STACK_ASSUMED_ROOM 1048576 CACHE STRING
    "Backend none: the caller's stack room in bytes assumed where the platform does not tell it")

if(NOT VANTREL_STACK_ASSUMED_ROOM MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "VANTREL_STACK_ASSUMED_ROOM must be a number of bytes, "
                        "not '${VANTREL_STACK_ASSUMED_ROOM}'")
endif()

# The architectures with a switch of their own: the processor (CMAKE_SYSTEM_PROCESSOR, in lower
# case), the size of a pointer, the switch's file in switch/.
set(vantrel_assembly_switches
    "^(x86_64|amd64|i[3-6]86|x86)$" 8 x86_64
    "^(x86_64|amd64|i[3-6]86|x86)$" 4 i386
    "^(aarch64|arm64)$"             8 aarch64
    "^riscv64$"                     8 riscv64
    "^s390x$"                       8 s390x)

function(vantrel_assembly_switch result)
    string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
    list(LENGTH vantrel_assembly_switches cells)
    math(EXPR last "${cells} - 3")
    foreach(row RANGE 0 ${last} 3)
        list(SUBLIST vantrel_assembly_switches ${row} 3 columns)
        list(GET columns 0 pattern)
        list(GET columns 1 pointer)
        list(GET columns 2 name)
        if(processor MATCHES "${pattern}" AND CMAKE_SIZEOF_VOID_P EQUAL pointer)
            set(${result} ${name} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${result} "" PARENT_SCOPE)
endfunction()

function(vantrel_has_makecontext result)
    include(CheckCXXSymbolExists)
    check_cxx_symbol_exists(makecontext ucontext.h VANTREL_HAVE_MAKECONTEXT)
    set(${result} ${VANTREL_HAVE_MAKECONTEXT} PARENT_SCOPE)
endfunction()

set(vantrel_stack_choice "${VANTREL_STACK_SWITCH}")
if(vantrel_stack_choice STREQUAL "auto" AND VANTREL_PORTABLE_STACK_SWITCH)
    set(vantrel_stack_choice portable)
endif()
if(vantrel_stack_choice STREQUAL "auto")
    vantrel_assembly_switch(vantrel_stack_backend)
    if(CMAKE_SYSTEM_NAME MATCHES "^(Emscripten|WASI)$")
        set(vantrel_stack_backend none)
    elseif(WIN32)
        set(vantrel_stack_backend fibers)
    elseif(NOT vantrel_stack_backend)
        vantrel_has_makecontext(vantrel_makecontext)
        if(vantrel_makecontext)
            set(vantrel_stack_backend portable)
        else()
            set(vantrel_stack_backend none)
        endif()
    endif()
elseif(vantrel_stack_choice STREQUAL "portable")
    vantrel_has_makecontext(vantrel_makecontext)
    if(WIN32 OR NOT vantrel_makecontext)
        message(FATAL_ERROR "VANTREL_STACK_SWITCH=portable needs makecontext, which this "
                            "system's C library lacks; use auto or none")
    endif()
    set(vantrel_stack_backend portable)
elseif(vantrel_stack_choice STREQUAL "none")
    set(vantrel_stack_backend none)
else()
    message(FATAL_ERROR
        "VANTREL_STACK_SWITCH must be auto, portable or none, not '${VANTREL_STACK_SWITCH}'")
endif()

set(vantrel_stack_sources stack/stackroom.h stack/stackannotations.h stack/backends.cmake
    stack/cancellation.h)
if(WIN32)
    list(APPEND vantrel_stack_sources stack/cancellation_windows.cpp)
else()
    list(APPEND vantrel_stack_sources stack/cancellation_posix.cpp)
endif()
if(vantrel_stack_backend STREQUAL "none")
    list(APPEND vantrel_stack_sources stack/stackroom_none.cpp stack/threadstack.cpp
                                      stack/threadstack.h)
    message(STATUS "Deep input: on the caller's stack alone, within a budget of levels")
else()
    list(APPEND vantrel_stack_sources stack/stackroom.cpp stack/stacksegment.h)
    if(vantrel_stack_backend STREQUAL "fibers")
        list(APPEND vantrel_stack_sources stack/segment_windows.cpp)
    elseif(vantrel_stack_backend STREQUAL "portable")
        list(APPEND vantrel_stack_sources stack/segment_posix.cpp stack/switch/portable.cpp)
    else()
        # The C++ compiler preprocesses and assembles the switch; no C compiler is needed.
        if(NOT CMAKE_ASM_COMPILER)
            set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
        endif()
        enable_language(ASM)
        list(APPEND vantrel_stack_sources stack/segment_posix.cpp
                    stack/switch/${vantrel_stack_backend}.S stack/switch/assembly.cpp
                    stack/switch/assemblynotes.inc)
    endif()
    message(STATUS "Deep input: on fresh stacks, switched to by the ${vantrel_stack_backend} switch")
endif()

add_library(vantrel_stackroom OBJECT ${vantrel_stack_sources})
set_target_properties(vantrel_stackroom PROPERTIES
    AUTOMOC OFF
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(vantrel_stackroom PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/stack
                                                    ${CMAKE_CURRENT_SOURCE_DIR}/src)
# Every file that includes stackroom.h must see the same backend: the core's objects and the
# tests through vantrel_internal take these too.
if(vantrel_stack_backend STREQUAL "none")
    set(vantrel_stack_definitions VANTREL_STACK_SWITCHES=0
                                  VANTREL_STACK_ASSUMED_ROOM=${VANTREL_STACK_ASSUMED_ROOM})
else()
    set(vantrel_stack_definitions VANTREL_STACK_SWITCHES=1)
endif()
target_compile_definitions(vantrel_stackroom PUBLIC ${vantrel_stack_definitions})
