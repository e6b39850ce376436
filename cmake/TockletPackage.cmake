# A Debian package of everything the install rules put in place: `script/package`, or
# `cpack --config <build>/CPackConfig.cmake`. Its Depends line is worked out by dpkg-shlibdeps
# from the shared libraries the programs load (SDL2, libpng, OpenGL, the C++ runtime).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tocklet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tocklet developers")
set(CPACK_PACKAGE_CONTACT "Tocklet developers <tocklet@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analogue desktop clock with font, PNG and blend-mode tools")
set(CPACK_PACKAGE_DESCRIPTION
    "Tocklet is a desktop analogue clock: a dial of 61 ticks and three hands with the time \
written underneath in a built-in bitmap font. The package also holds the tocklet-font and \
tocklet-blend command-line tools, and the static libraries, headers, CMake package and \
pkg-config file for building against Tocklet's libraries.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Files under /usr belong to the package alone; the folders they sit in are shared with others.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
