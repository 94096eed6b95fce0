# What Windows users get beside the programs, the files windeployqt would copy: the Qt libraries
# the programs link, the plugins Qt loads at start (the platform plugin, the native widget style
# and the icon reader), and the runtime libraries of the MinGW-w64 compiler. Included from
# ../CMakeLists.txt when building for Windows.
#
# The same files are copied into the build tree's bin/, so that the programs and the test programs
# run from there as they do installed.

# The versioned targets: the versionless ones are interface libraries without a file.
set(vantrel_qt Qt${QT_VERSION_MAJOR})
set(vantrel_qt_libraries ${vantrel_qt}::Core ${vantrel_qt}::Gui ${vantrel_qt}::Widgets)
set(vantrel_qt_plugins
    platforms=${vantrel_qt}::QWindowsIntegrationPlugin
    styles=${vantrel_qt}::QWindowsVistaStylePlugin
    imageformats=${vantrel_qt}::QICOPlugin)

# The compiler's own runtime, stripped: the libstdc++ that Debian ships carries 22 MB of
# debugging information.
set(vantrel_runtime_dlls)
foreach(name libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "The compiler's runtime library ${name} was not found")
    endif()
    set(stripped ${CMAKE_CURRENT_BINARY_DIR}/runtime/${name})
    add_custom_command(
        OUTPUT ${stripped}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/runtime
        COMMAND ${CMAKE_STRIP} --strip-debug -o ${stripped} ${found}
        DEPENDS ${found}
        COMMENT "Stripping ${name}"
        VERBATIM)
    list(APPEND vantrel_runtime_dlls ${stripped})
endforeach()

set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(copy_commands)
foreach(library ${vantrel_qt_libraries})
    install(FILES $<TARGET_FILE:${library}> DESTINATION ${VANTREL_INSTALL_PROGRAMDIR}
            COMPONENT runtime)
    list(APPEND copy_commands
         COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${library}> ${bin})
endforeach()
foreach(folder_and_plugin ${vantrel_qt_plugins})
    string(REPLACE "=" ";" pair ${folder_and_plugin})
    list(GET pair 0 folder)
    list(GET pair 1 plugin)
    if(NOT TARGET ${plugin})
        message(FATAL_ERROR "The Qt plugin ${plugin} was not found")
    endif()
    install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${VANTREL_INSTALL_PROGRAMDIR}/${folder}
            COMPONENT runtime)
    list(APPEND copy_commands
         COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/${folder}
         COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> ${bin}/${folder})
endforeach()
install(FILES ${vantrel_runtime_dlls} DESTINATION ${VANTREL_INSTALL_PROGRAMDIR}
        COMPONENT runtime)
# The test programs need QtTest as well; it is not installed.
add_custom_target(vantrel_windows_runtime ALL
    ${copy_commands}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${vantrel_qt}::Test> ${vantrel_runtime_dlls}
            ${bin}
    DEPENDS ${vantrel_runtime_dlls}
    COMMENT "Copying the Qt and compiler runtime libraries into bin/"
    VERBATIM)

# The picture of the installer's welcome and finish pages, made from the program's icon (NSIS's
# own would show otherwise); cpack-windows.cmake names it. 164 x 314 is the size those pages
# show, and NSIS reads only uncompressed BMP files.
find_program(VANTREL_CONVERT NAMES convert REQUIRED
             DOC "ImageMagick's convert, which draws the installer's picture")
set(VANTREL_INSTALLER_PICTURE ${CMAKE_BINARY_DIR}/packaging/installer-wizard.bmp)
set(icon ${PROJECT_SOURCE_DIR}/dialog/icons/vantrel-128.png)
add_custom_command(
    OUTPUT ${VANTREL_INSTALLER_PICTURE}
    COMMAND ${VANTREL_CONVERT} -size 164x314 "gradient:#ffffff-#dce9f5" ${icon} -gravity north
            -geometry +0+60 -composite -type TrueColor BMP3:${VANTREL_INSTALLER_PICTURE}
    DEPENDS ${icon}
    COMMENT "Drawing the installer's picture"
    VERBATIM)
add_custom_target(vantrel_installer_picture ALL DEPENDS ${VANTREL_INSTALLER_PICTURE})
set_property(GLOBAL PROPERTY VANTREL_INSTALLER_PICTURE ${VANTREL_INSTALLER_PICTURE})

# The licences: the program's, and those of the libraries beside it with where Qt's source is.
# The installer's licence page shows all of them in one text.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT runtime)
set(licenses ${CMAKE_CURRENT_LIST_DIR}/licenses)
install(FILES ${licenses}/THIRD-PARTY.txt ${licenses}/LGPL-3.txt ${licenses}/GPL-3.txt
        DESTINATION licenses COMPONENT runtime)

# The packages' name, which the tests of the Windows build look for too.
set_property(GLOBAL PROPERTY VANTREL_WINDOWS_PACKAGE_NAME vantrel-${PROJECT_VERSION}-win64)
