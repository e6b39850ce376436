# Install rules: the programs, the clock's desktop entry, icons and man pages, and the libraries
# with their headers, a CMake package (find_package(Tocklet CONFIG) gives Tocklet::codec,
# Tocklet::font, ...) and a pkg-config file. Included from the root CMakeLists.txt after every
# subsystem is defined.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The libraries a program of someone else's can use, in link order (users before what they use).
# The window layer and the clock's own library stay inside the clock.
set(TOCKLET_INSTALLED_LIBRARIES font_import font font_data codec colour geom time platform)
# The folders whose public headers go with them (font_import's header lives in font/).
set(TOCKLET_HEADER_FOLDERS font font_data codec colour geom time platform)

set(installed_targets)
foreach(name ${TOCKLET_INSTALLED_LIBRARIES})
    set(target tocklet_${name})
    # Installed headers live under include/tocklet/<folder>/, the same spelling as in the tree.
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${TOCKLET_INCLUDE_ROOT}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    add_library(Tocklet::${name} ALIAS ${target})
    list(APPEND installed_targets ${target})
endforeach()
foreach(folder ${TOCKLET_HEADER_FOLDERS})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tocklet/${folder}
            COMPONENT development
            FILES_MATCHING PATTERN "*.h"
            # The window layer's headers belong to the clock, which keeps that library inside.
            PATTERN "window.h" EXCLUDE
            PATTERN "window_backend.h" EXCLUDE
            PATTERN "gl_draw2d.h" EXCLUDE
            # The file writer's test seam.
            PATTERN "file_writer_calls.h" EXCLUDE
            # The importers' glyph measuring, over FreeType's own types.
            PATTERN "freetype_glyph_box.h" EXCLUDE
            # The blend formulas are the mode definitions' own; users reach modes through the table.
            PATTERN "*_formulas.h" EXCLUDE
            PATTERN "*_recipes.h" EXCLUDE
            PATTERN "mode_wrappers.h" EXCLUDE)
endforeach()

install(TARGETS ${installed_targets}
        EXPORT TockletTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(EXPORT TockletTargets
        NAMESPACE Tocklet::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tocklet
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TockletConfig.cmake.in
    ${PROJECT_BINARY_DIR}/TockletConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tocklet)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TockletConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TockletConfig.cmake
              ${PROJECT_BINARY_DIR}/TockletConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tocklet
        COMPONENT development)

# pkg-config: the libraries are static, so the plain --libs line must already name everything
# they call (libpng and zlib, FreeType for the importer).
set(TOCKLET_PC_LIBS "")
foreach(name ${TOCKLET_INSTALLED_LIBRARIES})
    string(APPEND TOCKLET_PC_LIBS " -ltocklet_${name}")
endforeach()
file(RELATIVE_PATH TOCKLET_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TOCKLET_PC_TO_PREFIX "${TOCKLET_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tocklet.pc.in ${PROJECT_BINARY_DIR}/tocklet.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tocklet.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The programs.
install(TARGETS tocklet-font tocklet-blend RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tocklet)
    install(TARGETS tocklet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The menu entry and its icon, named by the same reverse-DNS id so desktops match them.
    install(FILES ${PROJECT_SOURCE_DIR}/app/${TOCKLET_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 48 128 256)
        install(FILES ${PROJECT_BINARY_DIR}/icons/${size}x${size}/${TOCKLET_APP_ID}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

# Whatever manual pages docs/man holds, in section 1.
file(GLOB TOCKLET_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
if(TOCKLET_MAN_PAGES)
    install(FILES ${TOCKLET_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
