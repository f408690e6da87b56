# Included from the top-level CMakeLists.txt (not add_subdirectory).
# varnix-example-run writes example run files for a new user. It is built from
# the runs test writer and is not part of the product's libraries.
if(TARGET varnix_testsupport_runs)
  add_executable(varnix-example-run ${CMAKE_SOURCE_DIR}/examples/ExampleRun.cpp)
  target_link_libraries(varnix-example-run PRIVATE varnix_testsupport_runs)
endif()
# The main window's tests open runs this program writes; the runs' and the
# projects' tests compare what it writes with the first analysis.
foreach(tests IN ITEMS tests_app tests_runs tests_projects)
  if(TARGET varnix-example-run AND TARGET ${tests})
    add_dependencies(${tests} varnix-example-run)
  endif()
endforeach()
# The scenes the demos and the gallery show: components with sample data.
if(TARGET varnix_tools AND TARGET varnix_testsupport_desktops AND TARGET varnix_testsupport_runs)
  file(GLOB demo_scene_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/scenes/*.cpp
    ${CMAKE_SOURCE_DIR}/examples/scenes/*.h)
  add_library(varnix_demoscenes STATIC ${demo_scene_srcs})
  target_include_directories(varnix_demoscenes PUBLIC ${CMAKE_SOURCE_DIR}/examples/scenes)
  target_link_libraries(varnix_demoscenes PUBLIC varnix_tools varnix_testsupport_desktops varnix_testsupport_runs)
endif()

# varnix-tools-demo shows the tools no screen of this edition opens, on runs of
# the test writers.
if(TARGET varnix_demoscenes AND TARGET varnix_testsupport_dyno)
  add_executable(varnix-tools-demo ${CMAKE_SOURCE_DIR}/examples/ToolsDemo.cpp)
  target_link_libraries(varnix-tools-demo PRIVATE varnix_demoscenes varnix_testsupport_dyno
    varnix_testsupport_runs)
endif()

# varnix-result-screen-demo shows the result-screen widgets, which no screen of
# this edition opens, on the test desktop, fed by synthetic channels.
if(TARGET varnix_demoscenes AND TARGET varnix_testsupport_runs)
  add_executable(varnix-result-screen-demo ${CMAKE_SOURCE_DIR}/examples/ResultScreenDemo.cpp)
  target_link_libraries(varnix-result-screen-demo PRIVATE varnix_demoscenes varnix_testsupport_runs)
endif()

# varnix-gallery shows, one after the other, every component no screen of this
# edition opens, with sample data; --out writes one picture of each.
if(TARGET varnix_demoscenes AND TARGET varnix_testsupport_dyno AND TARGET varnix_testsupport_runs)
  add_executable(varnix-gallery ${CMAKE_SOURCE_DIR}/examples/Gallery.cpp)
  target_link_libraries(varnix-gallery PRIVATE varnix_demoscenes varnix_testsupport_dyno varnix_testsupport_runs)
endif()
# The gallery's test runs it.
if(TARGET varnix-gallery AND TARGET tests_app)
  add_dependencies(tests_app varnix-gallery)
endif()
