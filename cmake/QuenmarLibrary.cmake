# Include paths follow the link graph. A folder's target sees "folder/file.h" for its own
# folder only; it sees a lower folder's headers because it links that folder's target, whose
# include path travels with the link. An include of a folder the target does not link (an
# upper layer, or Qt from a standard-library part) fails to build.
#
# Each target names what it really uses: LIBS are the targets its own headers include (they travel
# on to whoever links it), PRIVATE_LIBS those only its sources include (linked, not seen further).
#
# Each source folder F gets ${CMAKE_BINARY_DIR}/include/<F with "/" as "_">/ holding one
# symbolic link, F -> ${CMAKE_SOURCE_DIR}/F; that folder is the target's include path. A target
# that shares its folder with others (SHARES_FOLDER) gets ${CMAKE_BINARY_DIR}/include-of/<target>/F/
# instead, holding links to its own headers only, so linking one part of a folder shows no other.

# quenmar_own_include(TARGET): gives TARGET the include path of the folder whose CMakeLists.txt
# calls it (PUBLIC for libraries, INTERFACE for interface libraries, PRIVATE for executables).
function(quenmar_own_include target)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" root_name ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${root_name})
  set(link ${root}/${folder})
  if(NOT IS_SYMLINK ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${link} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# quenmar_own_headers(TARGET HEADER...): the include path of a library that shares the calling
# folder with others: the named headers of that folder and nothing else.
function(quenmar_own_headers target)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include-of/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  set(headers ${ARGN})
  list(REMOVE_DUPLICATES headers)
  foreach(header IN LISTS headers)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# quenmar_source_headers(OUT SOURCE...): the headers of the calling folder named like the sources.
function(quenmar_source_headers out)
  set(headers)
  foreach(source IN LISTS ARGN)
    get_filename_component(stem ${source} NAME_WE)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.h)
      list(APPEND headers ${stem}.h)
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# quenmar_library(NAME SOURCES ... [SHARES_FOLDER [HEADERS ...]] LIBS ... PRIVATE_LIBS ...): a static
# library of the lower folders' targets (and outside libraries) it uses. SHARES_FOLDER: its headers
# are those of its sources and the header-only files in HEADERS.
function(quenmar_library name)
  cmake_parse_arguments(L "SHARES_FOLDER" "" "SOURCES;HEADERS;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  if(NOT L_SHARES_FOLDER)
    quenmar_own_include(${name})
    return()
  endif()
  quenmar_source_headers(headers ${L_SOURCES})
  quenmar_own_headers(${name} ${headers} ${L_HEADERS})
endfunction()

# quenmar_folder_library(NAME STD_SOURCES ... STD_HEADERS ... LIBS ... PRIVATE_LIBS ... STD_LIBS ...
# STD_PRIVATE_LIBS ...): globs the folder's *.cpp; files named in STD_SOURCES go into NAME_std
# (standard library only) with their headers and the header-only STD_HEADERS, the rest into NAME,
# which links NAME_std.
function(quenmar_folder_library name)
  cmake_parse_arguments(F "" "" "STD_SOURCES;STD_HEADERS;LIBS;PRIVATE_LIBS;STD_LIBS;STD_PRIVATE_LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER all EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
  set(std)
  foreach(f IN LISTS F_STD_SOURCES)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      list(APPEND std ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endif()
  endforeach()
  set(qt ${all})
  if(std)
    list(REMOVE_ITEM qt ${std})
  endif()
  if(F_STD_SOURCES)
    quenmar_source_headers(std_headers ${F_STD_SOURCES})
    list(APPEND std_headers ${F_STD_HEADERS})
    quenmar_library(${name}_std SOURCES ${std} SHARES_FOLDER HEADERS ${F_STD_HEADERS}
                    LIBS ${F_STD_LIBS} PRIVATE_LIBS ${F_STD_PRIVATE_LIBS})
    # The Qt part has every other header of the folder.
    file(GLOB headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(REMOVE_ITEM headers ${std_headers})
    quenmar_library(${name} SOURCES ${qt} SHARES_FOLDER HEADERS ${headers}
                    LIBS ${name}_std ${F_LIBS} PRIVATE_LIBS ${F_PRIVATE_LIBS})
  else()
    quenmar_library(${name} SOURCES ${qt} LIBS ${F_LIBS} PRIVATE_LIBS ${F_PRIVATE_LIBS})
  endif()
endfunction()
