# What the programs get on Linux and the BSDs besides themselves: desktop entry, AppStream metadata
# and icons, the manual pages, and what the Debian packages carry in their documentation and
# lintian folders. Included from CMakeLists.txt here.
set(app_id org.vantrel.Converter)
install(FILES ${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT runtime)
install(FILES ${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT runtime)
# The icons belong to the dialog, which compiles them in.
set(icons ${PROJECT_SOURCE_DIR}/dialog/icons)
install(FILES ${icons}/vantrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${app_id}.svg COMPONENT runtime)
foreach(size 16 32 48 64 128 256)
    install(FILES ${icons}/vantrel-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${app_id}.png COMPONENT runtime)
endforeach()

# Manual pages, and the Debian package's changelogs, are installed compressed, as man and
# Debian policy expect; -n leaves out the name and time, so a rebuild gives the same bytes.
find_program(VANTREL_GZIP gzip REQUIRED)
set(compressed)
foreach(source vantrel.1 vantrel-translate.1 vantrel.3 vantrel.7 debian/changelog)
    get_filename_component(name ${source} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/gz/${name})
    add_custom_command(
        OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${copy}
        COMMAND ${VANTREL_GZIP} -9nf ${copy}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND compressed ${copy}.gz)
endforeach()

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gz/vantrel.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/gz/vantrel-translate.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
# The library's page, vantrel(3), with the development files, reached under the name of each
# function it describes through a link (which Debian prefers to a .so request).
set(vantrel_library_pages ${CMAKE_CURRENT_BINARY_DIR}/gz/vantrel.3.gz)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gz)
foreach(function vantrel_translate vantrel_translate_utf16 vantrel_translation_free
                 vantrel_explanation vantrel_code vantrel_version)
    file(CREATE_LINK vantrel.3.gz ${CMAKE_CURRENT_BINARY_DIR}/gz/${function}.3.gz SYMBOLIC)
    list(APPEND vantrel_library_pages ${CMAKE_CURRENT_BINARY_DIR}/gz/${function}.3.gz)
endforeach()
install(FILES ${vantrel_library_pages}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
# The language's page, vantrel(7), which the program's, the library's and the Python module's
# pages and help all refer to, in a package of its own that each of their packages recommends.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gz/vantrel.7.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man7 COMPONENT manual)

# Debian wants a copyright file and a changelog in /usr/share/doc/PACKAGE of each package.
# They are installed only when a component is installed on its own, as CPack does.
foreach(component_and_package runtime:vantrel library:libvantrel${PROJECT_VERSION_MAJOR}
        development:libvantrel-dev python:python3-vantrel manual:vantrel-common)
    string(REPLACE ":" ";" pair ${component_and_package})
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/gz/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# What lintian cannot tell from the programs, said where it looks for it.
foreach(component_and_package runtime:vantrel:vantrel
        library:libvantrel:libvantrel${PROJECT_VERSION_MAJOR} python:python3-vantrel:python3-vantrel)
    string(REPLACE ":" ";" triple ${component_and_package})
    list(GET triple 0 component)
    list(GET triple 1 overrides)
    list(GET triple 2 package)
    install(FILES debian/${overrides}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME ${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

add_custom_target(vantrel_compressed_docs ALL DEPENDS ${compressed})
