# Included from the top-level CMakeLists.txt (not add_subdirectory), so every
# target shares one binary folder and the precompiled header stays valid.
# Every tests/<subsystem>/tst_*.cpp is one QtTest executable linked with that
# subsystem's library. Other .cpp files in tests/<subsystem>/ (fixture writers,
# test doubles) are compiled into a support library for that folder's tests.

add_library(varnix_testcommon STATIC ${CMAKE_SOURCE_DIR}/tests/common/TestUtil.cpp ${CMAKE_SOURCE_DIR}/tests/common/TestUtil.h)
target_include_directories(varnix_testcommon PUBLIC ${CMAKE_SOURCE_DIR}/tests/common)
target_link_libraries(varnix_testcommon PUBLIC varnix_deps Qt6::Test)
varnix_use_pch(varnix_testcommon)

get_property(subsystems GLOBAL PROPERTY VARNIX_SUBSYSTEMS)
foreach(sub IN LISTS subsystems)
  file(GLOB tst_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${sub}/tst_*.cpp)
  file(GLOB_RECURSE support_srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/${sub}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${sub}/*.h)
  list(FILTER support_srcs EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
  set(support_lib "")
  set(has_support_cpp FALSE)
  foreach(s IN LISTS support_srcs)
    if(s MATCHES "\\.cpp$")
      set(has_support_cpp TRUE)
    endif()
  endforeach()
  if(has_support_cpp)
    set(support_lib varnix_testsupport_${sub})
    add_library(${support_lib} STATIC ${support_srcs})
    target_include_directories(${support_lib} PUBLIC ${CMAKE_SOURCE_DIR}/tests/${sub})
    target_link_libraries(${support_lib} PUBLIC varnix_${sub} varnix_testcommon)
    varnix_use_pch(${support_lib})
  endif()
  foreach(src IN LISTS tst_srcs)
    get_filename_component(tname ${src} NAME_WE)
    set(exe ${sub}_${tname})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE varnix_${sub} varnix_testcommon ${support_lib})
    # The main window's tests live with the application shell but need every subsystem.
    if(tname MATCHES "^tst_mainwindow" AND TARGET varnix_mainwindow)
      target_link_libraries(${exe} PRIVATE varnix_mainwindow)
    endif()
    varnix_use_pch(${exe})
    add_test(NAME ${sub}/${tname} COMMAND ${exe})
    set_tests_properties(${sub}/${tname} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARNIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 300)
  endforeach()
endforeach()
