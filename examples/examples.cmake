# Included from the top-level CMakeLists.txt (not add_subdirectory).
# varnix-example-run writes example run files for a new user. It is built from
# the runs test writer and is not part of the product's libraries.
if(TARGET varnix_testsupport_runs)
  add_executable(varnix-example-run ${CMAKE_SOURCE_DIR}/examples/ExampleRun.cpp)
  target_link_libraries(varnix-example-run PRIVATE varnix_testsupport_runs)
endif()
# The main window's tests open runs this program writes.
if(TARGET varnix-example-run AND TARGET tests_app)
  add_dependencies(tests_app varnix-example-run)
endif()
# varnix-tools-demo shows the tools no screen of this edition opens, on runs of
# the test writers.
if(TARGET varnix_tools AND TARGET varnix_testsupport_dyno)
  add_executable(varnix-tools-demo ${CMAKE_SOURCE_DIR}/examples/ToolsDemo.cpp)
  target_link_libraries(varnix-tools-demo PRIVATE varnix_tools varnix_testsupport_dyno
    varnix_testsupport_runs)
endif()

# varnix-result-screen-demo shows the result-screen widgets, which no screen of
# this edition opens, on the test desktop, fed by synthetic channels.
if(TARGET varnix_testsupport_desktops AND TARGET varnix_testsupport_runs)
  add_executable(varnix-result-screen-demo ${CMAKE_SOURCE_DIR}/examples/ResultScreenDemo.cpp)
  target_link_libraries(varnix-result-screen-demo PRIVATE varnix_testsupport_desktops varnix_testsupport_runs
    varnix_reports)
endif()
