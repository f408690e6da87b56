# Third-party packages, all from Debian 12.
find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Widgets Network Sql Xml SerialPort PrintSupport Concurrent Core5Compat Svg Test)
find_package(QCustomPlotQt6 REQUIRED)
find_package(Qt6Keychain REQUIRED)
find_package(HDF5 REQUIRED COMPONENTS C)
# Compressed run-file chunks are unpacked with it, within their size, before HDF5 reads them.
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
# The library under Qt's SQLite driver: the run table reads whole columns through it.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
# The vehicle database's client: Qt's MySQL driver cannot require a verified TLS link.
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)

# Everything the subsystems may use, in one place so every target sees the same
# compile definitions.
add_library(varnix_deps INTERFACE)
target_link_libraries(varnix_deps INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Sql Qt6::Xml Qt6::SerialPort
  Qt6::PrintSupport Qt6::Concurrent Qt6::Core5Compat Qt6::Svg
  QCustomPlotQt6::QCustomPlotQt6 qt6keychain
  ${HDF5_C_LIBRARIES} ZLIB::ZLIB PkgConfig::FFTW3 PkgConfig::MUPARSER)
target_include_directories(varnix_deps INTERFACE ${HDF5_C_INCLUDE_DIRS})
# A connect whose slot takes a narrower type than the signal sends is an error.
target_compile_definitions(varnix_deps INTERFACE ${HDF5_C_DEFINITIONS} QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
target_compile_options(varnix_deps INTERFACE -Wall -Wextra -Wno-unused-parameter)
# CI builds with it (scripts/build.sh), so a new warning does not land.
option(VARNIX_WERROR "Treat compiler warnings as errors" OFF)
if(VARNIX_WERROR)
  target_compile_options(varnix_deps INTERFACE -Werror)
endif()
# The count-free data-stream form of value lists must be the one every
# translation unit sees, or QVariant streaming of QList<double> and friends would
# depend on which file first instantiated its meta type.
target_include_directories(varnix_deps INTERFACE ${CMAKE_SOURCE_DIR}/src)
# A target whose precompiled header starts with it (VARNIX_PCH_VALUELISTS) must
# not name it again: GCC uses a precompiled header only if it comes first.
target_compile_options(varnix_deps INTERFACE
  "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<BOOL:$<TARGET_PROPERTY:VARNIX_PCH_VALUELISTS>>>>:SHELL:-include lib/ValueLists.h>")

# QtTest for the test programs only. Qt's own target puts the absolute build and
# source folders on every compile line (QT_TESTCASE_BUILDDIR/SOURCEDIR), which
# makes a second checkout miss the compiler cache; nothing here uses them.
get_target_property(_qttest_includes Qt6::Test INTERFACE_INCLUDE_DIRECTORIES)
add_library(varnix_qttest INTERFACE)
target_include_directories(varnix_qttest INTERFACE ${_qttest_includes})
target_compile_definitions(varnix_qttest INTERFACE QT_TESTLIB_LIB)
target_link_libraries(varnix_qttest INTERFACE $<TARGET_FILE:Qt6::Test> Qt6::Core Qt6::Gui Qt6::Widgets)

# Full debug info for developers; CI builds without it (it costs about 40 % of
# the compile time and a large build folder).
option(VARNIX_DEBUG_INFO "Compile with debug info" ON)
if(NOT VARNIX_DEBUG_INFO)
  foreach(cfg RELWITHDEBINFO DEBUG)
    string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " CMAKE_CXX_FLAGS_${cfg} "${CMAKE_CXX_FLAGS_${cfg}}")
    string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " CMAKE_C_FLAGS_${cfg} "${CMAKE_C_FLAGS_${cfg}}")
  endforeach()
endif()
