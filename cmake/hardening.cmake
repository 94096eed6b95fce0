# Release builds on Linux are hardened as Debian hardens its packages (dpkg-buildflags with
# hardening=+all). It is done here rather than in the packaging, so that a plain cmake --install
# gives the same programs as the Debian package: the stack protector, the checked string and
# memory functions of _FORTIFY_SOURCE (which need the optimiser, hence release builds only),
# relocations made read-only and all bound at start (full RELRO), and position-independent
# executables. Sanitizer and fuzzing builds find faults rather than ship, and their
# instrumentation does not mix with the checked functions, so they are left as they are.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT VANTREL_SANITIZE AND NOT VANTREL_BUILD_FUZZ)
    set(vantrel_release $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
    # A compiler that defines _FORTIFY_SOURCE by itself would warn about the definition here.
    add_compile_options($<${vantrel_release}:-fstack-protector-strong>
                        $<${vantrel_release}:-U_FORTIFY_SOURCE>
                        $<${vantrel_release}:-D_FORTIFY_SOURCE=2>)
    add_link_options($<${vantrel_release}:-Wl,-z,relro,-z,now>)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    set(VANTREL_HARDENED ON)
endif()
