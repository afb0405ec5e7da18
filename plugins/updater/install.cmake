# Signature check and install step of the update road.
pkg_check_modules(TARNWELL_SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
pkg_check_modules(TARNWELL_LIBARCHIVE REQUIRED IMPORTED_TARGET GLOBAL libarchive)

tarnwell_library(tarnwell_update_install
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/signature.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installer_command_line.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zip_extract.cpp
    ${CMAKE_CURRENT_LIST_DIR}/package_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/install.cpp
  PUBLIC_DEPS tarnwell_core tarnwell_platform
  PRIVATE_DEPS PkgConfig::TARNWELL_SODIUM PkgConfig::TARNWELL_LIBARCHIVE)
