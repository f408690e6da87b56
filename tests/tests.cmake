# Included from the top-level CMakeLists.txt (not add_subdirectory).
# Each tests/<subsystem>/ folder is one QtTest program, tests_<subsystem>, linked
# with that subsystem's library. Every tst_<name>.cpp in it is one suite that
# registers itself with VARNIX_TEST_MAIN (tests/common/TestMain.h); CTest runs
# each suite as its own process ("<subsystem>/tst_<name>"), so `ctest -R` still
# names single suites and no suite sees another's global state. Other .cpp files
# in the folder (fixture writers, test doubles) are compiled into a support
# library that the folder's program, its benchmarks and the folders named in
# VARNIX_TEST_SUPPORT_<subsystem> link.

# Support libraries of other test folders that a folder's tests use.
set(VARNIX_TEST_SUPPORT_projects runs)
set(VARNIX_TEST_SUPPORT_functions runs dyno)
set(VARNIX_TEST_SUPPORT_tables runs)
set(VARNIX_TEST_SUPPORT_can runs)
set(VARNIX_TEST_SUPPORT_devices runs tables)
set(VARNIX_TEST_SUPPORT_analysis runs)
set(VARNIX_TEST_SUPPORT_desktops runs)
set(VARNIX_TEST_SUPPORT_reports runs analysis)
set(VARNIX_TEST_SUPPORT_tools runs dyno)
set(VARNIX_TEST_SUPPORT_mainwindow runs online dyno reports)

# The test programs spend most of their compile time parsing the same Qt headers
# (the QtTest umbrella alone is several hundred), so one precompiled header of
# stable third-party headers serves every test target. No project header goes in
# but lib/ValueLists.h, which every unit includes first anyway. The ccache
# settings it needs are in scripts/build.sh.
option(VARNIX_TEST_PCH "Precompile the common Qt headers of the test programs" ON)
if(VARNIX_TEST_PCH)
  add_library(varnix_testpch STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(varnix_testpch PRIVATE varnix_deps varnix_qttest)
  target_precompile_headers(varnix_testpch PRIVATE
    [["lib/ValueLists.h"]]
    <QtTest> <QApplication> <QSignalSpy> <QTemporaryDir> <QTimer>
    <QComboBox> <QLabel> <QLineEdit> <QPushButton> <QTableView>
    <cmath> <functional> <limits> <memory>)
  set_target_properties(varnix_testpch PROPERTIES VARNIX_PCH_VALUELISTS ON)
endif()
# Compile flags of `target` match varnix_testpch's (same dependencies), so it
# reuses that header.
function(varnix_use_test_pch target)
  if(VARNIX_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM varnix_testpch)
    set_target_properties(${target} PROPERTIES VARNIX_PCH_VALUELISTS ON)
  endif()
endfunction()

add_library(varnix_testcommon STATIC
  ${CMAKE_SOURCE_DIR}/tests/common/TestUtil.cpp ${CMAKE_SOURCE_DIR}/tests/common/TestUtil.h
  ${CMAKE_SOURCE_DIR}/tests/common/ModalAnswerer.cpp ${CMAKE_SOURCE_DIR}/tests/common/ModalAnswerer.h
  ${CMAKE_SOURCE_DIR}/tests/common/LogCapture.cpp ${CMAKE_SOURCE_DIR}/tests/common/LogCapture.h
  ${CMAKE_SOURCE_DIR}/tests/common/TestMain.h)
target_include_directories(varnix_testcommon PUBLIC ${CMAKE_SOURCE_DIR}/tests/common)
target_link_libraries(varnix_testcommon PUBLIC varnix_deps varnix_qttest)
varnix_use_test_pch(varnix_testcommon)

# Subsystems with process-wide objects, as <folder>/<Module>: a folder's program
# creates those of every subsystem it links, in this (subsystem) order, through
# TestMain::createProcessObjects.
set(VARNIX_OBJECT_MODULES app/AppModule channels/ChannelsModule dyno/DynoModule runs/RunsModule)

# Writes the folder's TestMain::createProcessObjects for the subsystems up to `last`.
function(varnix_test_objects_source sub last out)
  get_property(subsystems GLOBAL PROPERTY VARNIX_SUBSYSTEMS)
  set(includes "")
  set(calls "")
  foreach(s IN LISTS subsystems)
    foreach(module IN LISTS VARNIX_OBJECT_MODULES)
      get_filename_component(folder ${module} DIRECTORY)
      get_filename_component(name ${module} NAME)
      if(folder STREQUAL s)
        string(APPEND includes "#include \"${module}.h\"\n")
        string(APPEND calls "    ${name}::createObjects();\n")
      endif()
    endforeach()
    if(s STREQUAL last)
      break()
    endif()
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/tests/objects_${sub}.cpp)
  file(CONFIGURE OUTPUT ${file}
    CONTENT "#include \"TestMain.h\"\n${includes}\nvoid TestMain::createProcessObjects()\n{\n${calls}}\n")
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# Seconds a suite may run; the sanitizer build (scripts/sanitize.sh) runs several times slower.
set(VARNIX_TEST_TIMEOUT 300 CACHE STRING "Seconds a test suite may run")

get_property(subsystems GLOBAL PROPERTY VARNIX_SUBSYSTEMS)
# Support libraries first, so any folder can link any other's.
foreach(sub IN LISTS subsystems)
  file(GLOB_RECURSE support_srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/${sub}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${sub}/*.h)
  list(FILTER support_srcs EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
  set(has_support_cpp FALSE)
  foreach(s IN LISTS support_srcs)
    if(s MATCHES "\\.cpp$")
      set(has_support_cpp TRUE)
    endif()
  endforeach()
  if(has_support_cpp)
    add_library(varnix_testsupport_${sub} STATIC ${support_srcs})
    target_include_directories(varnix_testsupport_${sub} PUBLIC ${CMAKE_SOURCE_DIR}/tests/${sub})
    target_link_libraries(varnix_testsupport_${sub} PUBLIC varnix_${sub} varnix_testcommon)
    varnix_use_test_pch(varnix_testsupport_${sub})
  endif()
endforeach()

foreach(sub IN LISTS subsystems)
  file(GLOB tst_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${sub}/tst_*.cpp)
  if(NOT tst_srcs)
    continue()
  endif()
  set(exe tests_${sub})
  set(last ${sub})
  if(sub STREQUAL "app" AND TARGET varnix_mainwindow)
    set(last mainwindow)
  endif()
  varnix_test_objects_source(${sub} ${last} objects_src)
  add_executable(${exe} ${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp ${objects_src} ${tst_srcs})
  target_link_libraries(${exe} PRIVATE varnix_${sub} varnix_testcommon)
  varnix_use_test_pch(${exe})
  # Each suite includes its own meta-object code, so the program's moc file is
  # empty: loading the precompiled header for it cost as much as a suite.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${exe}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${exe} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  foreach(other IN ITEMS ${sub} ${VARNIX_TEST_SUPPORT_${sub}})
    if(TARGET varnix_testsupport_${other})
      target_link_libraries(${exe} PRIVATE varnix_testsupport_${other})
    endif()
  endforeach()
  # The main window's tests live with the application shell but need every subsystem.
  if(sub STREQUAL "app" AND TARGET varnix_mainwindow)
    target_link_libraries(${exe} PRIVATE varnix_mainwindow)
    foreach(other IN LISTS VARNIX_TEST_SUPPORT_mainwindow)
      if(TARGET varnix_testsupport_${other})
        target_link_libraries(${exe} PRIVATE varnix_testsupport_${other})
      endif()
    endforeach()
  endif()
  foreach(src IN LISTS tst_srcs)
    get_filename_component(tname ${src} NAME_WE)
    add_test(NAME ${sub}/${tname} COMMAND ${exe} ${tname})
    set_tests_properties(${sub}/${tname} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARNIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT ${VARNIX_TEST_TIMEOUT})
  endforeach()
endforeach()
# Some of the main window's tests start the program itself.
if(TARGET varnix AND TARGET tests_app)
  add_dependencies(tests_app varnix)
endif()
# The walk over every entry of the main window triggers a few hundred entries.
if(TEST app/tst_mainwindow_walk)
  set_tests_properties(app/tst_mainwindow_walk PROPERTIES TIMEOUT 900)
endif()
