# The include tree of the build: include/tocklet/<folder> links to each source folder that holds
# headers, so that the libraries and the programs include "tocklet/colour/blend.h" (and the
# libraries' own internal headers) the way an installed user does, plus the generated version
# header. A build tree configured when include/tocklet was one link to the whole source root gets
# the new layout in its place.
set(TOCKLET_HEADER_FOLDERS platform time geom codec colour font font_data app tools)

if(IS_SYMLINK ${TOCKLET_INCLUDE_ROOT}/tocklet)
    file(REMOVE ${TOCKLET_INCLUDE_ROOT}/tocklet)
endif()
file(MAKE_DIRECTORY ${TOCKLET_INCLUDE_ROOT}/tocklet)
foreach(folder ${TOCKLET_HEADER_FOLDERS})
    if(NOT EXISTS ${TOCKLET_INCLUDE_ROOT}/tocklet/${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${TOCKLET_INCLUDE_ROOT}/tocklet/${folder}
             SYMBOLIC)
    endif()
endforeach()
# The project's version has no patch number yet: 0.1 is 0.1.0.
if(PROJECT_VERSION_PATCH STREQUAL "")
    set(TOCKLET_VERSION_PATCH 0)
else()
    set(TOCKLET_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${TOCKLET_INCLUDE_ROOT}/tocklet/version.h
               @ONLY)

# tocklet_public_headers(<target> <header>...): the headers of the calling folder that are the
# library's public API. They are installed under include/tocklet/<folder>/ with the library, and
# only they: a header left out of the list is internal to the library. Each must compile on its
# own (the install test builds every installed header alone).
function(tocklet_public_headers target)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    list(TRANSFORM ARGN PREPEND ${TOCKLET_INCLUDE_ROOT}/tocklet/${folder}/ OUTPUT_VARIABLE files)
    target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${TOCKLET_INCLUDE_ROOT}
                   FILES ${files})
endfunction()

# tocklet_internal_headers(<target> <header>...): the headers of the calling folder that are the
# library's own and are never installed. Every header in an installed library's folder is one or
# the other, and the install test fails on one that is neither, so a new header is a decision.
function(tocklet_internal_headers target)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    list(TRANSFORM ARGN PREPEND ${folder}/ OUTPUT_VARIABLE files)
    set_property(TARGET ${target} APPEND PROPERTY TOCKLET_INTERNAL_HEADERS ${files})
endfunction()
