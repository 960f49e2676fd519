# Include paths follow the link graph. A folder's target sees "folder/file.h" for its own
# folder only; it sees a lower folder's headers because it links that folder's target, whose
# include path travels with the link. An include of a folder the target does not link (an
# upper layer, or Qt from a standard-library part) fails to build.
#
# Each source folder F gets ${CMAKE_BINARY_DIR}/include/<F with "/" as "_">/ holding one
# symbolic link, F -> ${CMAKE_SOURCE_DIR}/F; that folder is the target's include path.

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

# quenmar_library(NAME SOURCES ... LIBS ...): a static library, or an interface-only
# one while the folder has no sources yet, so dependents link the same name either way.
# LIBS are the lower folders' targets (and outside libraries) the folder may use.
function(quenmar_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
  quenmar_own_include(${name})
endfunction()

# quenmar_folder_library(NAME STD_SOURCES ... LIBS ... STD_LIBS ...): globs the folder's
# *.cpp; files named in STD_SOURCES go into NAME_std (standard library only), the rest into NAME.
function(quenmar_folder_library name)
  cmake_parse_arguments(F "" "" "STD_SOURCES;LIBS;STD_LIBS" ${ARGN})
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
    quenmar_library(${name}_std SOURCES ${std} LIBS ${F_STD_LIBS})
    quenmar_library(${name} SOURCES ${qt} LIBS ${name}_std ${F_LIBS})
  else()
    quenmar_library(${name} SOURCES ${qt} LIBS ${F_LIBS})
  endif()
endfunction()
