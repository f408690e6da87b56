# AUTOMOC runs moc through moc.sh.in, which skips a rerun whose inputs are all
# unchanged (see there). VARNIX_MOC_SKIP_SAME=OFF runs moc as Qt ships it.
option(VARNIX_MOC_SKIP_SAME "Skip moc reruns whose inputs did not change" ON)
if(VARNIX_MOC_SKIP_SAME)
  get_target_property(VARNIX_REAL_MOC Qt6::moc IMPORTED_LOCATION)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/moc.sh.in ${CMAKE_BINARY_DIR}/moc.sh @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

# Called last: sets the wrapper on every target of the tree that runs AUTOMOC
# (CMake has no variable that presets the property).
function(varnix_use_moc_wrapper)
  if(NOT VARNIX_MOC_SKIP_SAME)
    return()
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc AND NOT type STREQUAL "INTERFACE_LIBRARY")
        set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc.sh)
      endif()
    endforeach()
  endwhile()
endfunction()
