# Install rules for the two programs and their desktop files, and the Debian
# package built from them with `cpack -G DEB` in a build folder.
include(GNUInstallDirs)

if(TARGET zorvandi)
  install(TARGETS zorvandi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zorvandi.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The window's own icon, a 64 x 64 picture.
  install(FILES ${PROJECT_SOURCE_DIR}/app/icons/zorvandi.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
endif()

if(TARGET zorvandi-bench)
  install(TARGETS zorvandi-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian ships manual pages compressed with gzip -9.
  set(zorvandi_man_page ${PROJECT_SOURCE_DIR}/packaging/zorvandi-bench.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zorvandi_man_page})
  file(COPY ${zorvandi_man_page} DESTINATION ${PROJECT_BINARY_DIR}/packaging)
  file(ARCHIVE_CREATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/zorvandi-bench.1.gz
       PATHS ${PROJECT_BINARY_DIR}/packaging/zorvandi-bench.1
       FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/zorvandi-bench.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The JSON Schema of --json's output, for the scripts that read it.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/zorvandi-bench.schema.json
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvandi)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvandi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zorvandi developers <zorvandi@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CPU speed benchmark with a window (硬件速度测试) and a command")
set(CPACK_PACKAGE_DESCRIPTION
    "zorvandi is a one-minute single-core CPU benchmark with a small Qt window. "
    "zorvandi-bench runs the same round of work without a window, on one or more "
    "threads, for servers, machine comparisons and overclock tests.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link come from dpkg-shlibdeps; the Qt platform
# plugins are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Every text of the window is Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
