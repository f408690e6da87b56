# Included from the top-level CMakeLists.txt (not add_subdirectory).
# varnix-example-run writes example run files for a new user. It is built from
# the runs test writer and is not part of the product's libraries.
if(TARGET varnix_testsupport_runs)
  add_executable(varnix-example-run ${CMAKE_SOURCE_DIR}/examples/ExampleRun.cpp)
  target_link_libraries(varnix-example-run PRIVATE varnix_testsupport_runs)
endif()
# The main window's end-to-end tests start it to write their runs.
if(TARGET varnix-example-run AND TARGET tests_app)
  add_dependencies(tests_app varnix-example-run)
endif()
