# Included from the top-level CMakeLists.txt (not add_subdirectory).
# Every bench/<subsystem>/*.cpp is one benchmark program linked with that
# subsystem's library; it prints its own figures. Benchmarks are not tests.
get_property(subsystems GLOBAL PROPERTY VARNIX_SUBSYSTEMS)
foreach(sub IN LISTS subsystems)
  file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${sub}/*.cpp)
  foreach(src IN LISTS bench_srcs)
    get_filename_component(bname ${src} NAME_WE)
    set(exe bench_${sub}_${bname})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE varnix_${sub})
    foreach(support IN ITEMS ${sub} ${VARNIX_TEST_SUPPORT_${sub}})
      if(TARGET varnix_testsupport_${support})
        target_link_libraries(${exe} PRIVATE varnix_testsupport_${support})
      endif()
    endforeach()
  endforeach()
endforeach()
