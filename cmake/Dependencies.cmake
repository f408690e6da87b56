# Third-party packages, all from Debian 12.
find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Widgets Network Sql Xml SerialPort PrintSupport Concurrent Core5Compat Svg Test)
find_package(QCustomPlotQt6 REQUIRED)
find_package(Qt6Keychain REQUIRED)
find_package(HDF5 REQUIRED COMPONENTS C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)

# Everything the subsystems may use, in one place so every target sees the same
# compile definitions (that keeps the shared precompiled header valid).
add_library(varnix_deps INTERFACE)
target_link_libraries(varnix_deps INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Sql Qt6::Xml Qt6::SerialPort
  Qt6::PrintSupport Qt6::Concurrent Qt6::Core5Compat Qt6::Svg
  QCustomPlotQt6::QCustomPlotQt6 qt6keychain
  ${HDF5_C_LIBRARIES} PkgConfig::FFTW3 PkgConfig::MUPARSER)
target_include_directories(varnix_deps INTERFACE ${HDF5_C_INCLUDE_DIRS})
target_compile_definitions(varnix_deps INTERFACE ${HDF5_C_DEFINITIONS}
)
target_compile_options(varnix_deps INTERFACE -Wall -Wextra -Wno-unused-parameter)
