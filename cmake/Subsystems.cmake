# One static library per subsystem folder. Sources are found by glob, so adding a
# file to a folder needs no edit here. Includes are written from src/, e.g.
# #include "lib/Units.h".

set(VARNIX_LAST_SUBSYSTEM "")

# Shared precompiled header: built once, reused by every target.
add_library(varnix_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(varnix_pch PUBLIC varnix_deps Qt6::Test)
target_include_directories(varnix_pch PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_precompile_headers(varnix_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)

function(varnix_use_pch target)
  target_link_libraries(${target} PRIVATE Qt6::Test)
  target_precompile_headers(${target} REUSE_FROM varnix_pch)
endfunction()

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
  varnix_use_pch(${target})
  set(VARNIX_LAST_SUBSYSTEM ${target} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY VARNIX_SUBSYSTEMS ${name})
endfunction()
