# The Windows packages, made in the build tree with cpack: a portable ZIP and an NSIS installer
# (Start-menu shortcut, uninstaller, licence page), both holding the programs, the help page, the
# libraries beside the programs (windows.cmake) and the licences. Included from ../cpack.cmake.
#
#   vantrel-1.0.0-win64/bin/vantrel.exe, vantrel-translate.exe, the DLLs, platforms/, styles/,
#                       imageformats/
#   vantrel-1.0.0-win64/doc4/Vantrel.htm
#   vantrel-1.0.0-win64/LICENSE.txt, licenses/
set(CPACK_GENERATOR ZIP NSIS)
get_property(CPACK_PACKAGE_FILE_NAME GLOBAL PROPERTY VANTREL_WINDOWS_PACKAGE_NAME)
# Only what a user runs: the translator library for other programs stays out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};runtime;/")
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_NSIS_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(vantrel_display_name "Vantrel Expression Converter")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${vantrel_display_name}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${vantrel_display_name}")
set(CPACK_NSIS_DISPLAY_NAME "${vantrel_display_name}")
set(CPACK_NSIS_PACKAGE_NAME "${vantrel_display_name}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The Start-menu entry starts bin\vantrel.exe and shows the icon inside it.
set(CPACK_PACKAGE_EXECUTABLES vantrel "${vantrel_display_name}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\vantrel.exe")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/dialog/icons/vantrel.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/dialog/icons/vantrel.ico)
# The installer's script is this folder's NSIS.template.in: the PATH option, the box that starts
# the program on the last page, and the picture windows.cmake draws in place of NSIS's own.
list(PREPEND CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
get_property(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP GLOBAL PROPERTY VANTREL_INSTALLER_PICTURE)
set(CPACK_NSIS_EXECUTABLE ${CMAKE_CURRENT_LIST_DIR}/makensis-amd64.sh)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")

# The licence page: the program's licence, then what the libraries beside it are under and
# where Qt's source is, then the LGPL itself; Windows line ends, for the page's text box.
set(licenses ${CMAKE_CURRENT_LIST_DIR}/licenses)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE mit)
file(READ ${licenses}/THIRD-PARTY.txt third_party)
file(READ ${licenses}/LGPL-3.txt lgpl)
set(page "${mit}\n\n${third_party}\n\n${lgpl}")
string(REPLACE "\r\n" "\n" page "${page}")
string(REPLACE "\n" "\r\n" page "${page}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/LICENSES-installer.txt "${page}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSES-installer.txt)

# Stripping stamps each program with the time of day unless SOURCE_DATE_EPOCH says otherwise; the
# time of the last commit makes the ZIP's and the installer's programs the same bytes, and the
# same for every package made from that commit.
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                OUTPUT_VARIABLE vantrel_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_result ERROR_QUIET)
if(NOT git_result EQUAL 0 OR NOT vantrel_epoch MATCHES "^[0-9]+$")
    string(TIMESTAMP vantrel_epoch "%s" UTC)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/cpack-windows-time.cmake
     "set(ENV{SOURCE_DATE_EPOCH} ${vantrel_epoch})\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack-windows-time.cmake)
