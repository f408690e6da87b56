# One static library per subsystem folder. Sources are found by glob, so adding a
# file to a folder needs no edit here. Includes are written from src/, e.g.
# #include "lib/Units.h".
#
# No precompiled header: a shared one cost more than it saved and made every
# compile uncacheable. Library sources are compiled as unity batches instead;
# a file that cannot join a batch is listed in VARNIX_UNITY_EXCLUDED below.

set(VARNIX_LAST_SUBSYSTEM "")

option(VARNIX_UNITY_BUILD "Compile subsystem libraries as unity batches" ON)
# Measured on the whole tree: larger batches save little more and make one
# edited file recompile a lot.
set(VARNIX_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")

# Files that define file-local names clashing with another file of their folder,
# or that must see no other file's includes.
set(VARNIX_UNITY_EXCLUDED
  src/dyno/DynoSettings.cpp
  src/dyno/DynoSettingsReactions.cpp
  src/dyno/editors/BasicPointVectorEditor.cpp)

# varnix_add_subsystem(name dir [EXCLUDE pattern...])
# Patterns are paths relative to dir; one ending in "/" excludes that sub-folder.
function(varnix_add_subsystem name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.ui)
  foreach(pat IN LISTS ARG_EXCLUDE)
    if(pat MATCHES "/$")
      list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${pat}")
    else()
      list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${dir}/${pat})
    endif()
  endforeach()
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  set(target varnix_${name})
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC varnix_deps varnix_resources)
  if(VARNIX_LAST_SUBSYSTEM)
    target_link_libraries(${target} PUBLIC ${VARNIX_LAST_SUBSYSTEM})
  endif()
  if(VARNIX_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VARNIX_UNITY_BATCH_SIZE})
    foreach(s IN LISTS VARNIX_UNITY_EXCLUDED)
      if(EXISTS ${CMAKE_SOURCE_DIR}/${s})
        set_source_files_properties(${CMAKE_SOURCE_DIR}/${s} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  set(VARNIX_LAST_SUBSYSTEM ${target} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY VARNIX_SUBSYSTEMS ${name})
  set_property(GLOBAL PROPERTY VARNIX_SUBSYSTEM_DIR_${name} ${dir})
endfunction()
