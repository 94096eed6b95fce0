# Resources of the vantrel executable, included at the end of this folder's CMakeLists.txt.
if(WIN32)
    # The icon group IDI_ICON1 and the application manifest live in the resource script.
    target_sources(vantrel PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vantrel.rc)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/vantrel.rc PROPERTIES
        OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/vantrel.ico;${CMAKE_CURRENT_LIST_DIR}/vantrel.manifest")
    if(MSVC)
        # The script already carries the manifest; a second one from the linker would clash.
        target_link_options(vantrel PRIVATE /MANIFEST:NO)
    endif()
else()
    # Elsewhere the window icon comes from a compiled-in Qt resource.
    set_target_properties(vantrel PROPERTIES AUTORCC ON)
    target_sources(vantrel PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vantrel.qrc)
endif()
