# Install rules for the two programs, their desktop files, manual pages and
# documentation, and the Debian package built from them with `cpack -G DEB`
# in a build folder. The package is reproducible: built twice from the same
# commit it has the same bytes, its time stamps being SOURCE_DATE_EPOCH or,
# when that is not set, the time of the last commit
# (cmake/source_date_epoch.cmake).
include(GNUInstallDirs)

find_program(ZORVANDI_GZIP gzip REQUIRED)

# Compresses `source` into the build folder as Debian ships documentation:
# gzip -9 without the file's name and time (-n), so that the bytes do not
# depend on when the build ran. The file's path goes into `out_var`.
function(zorvandi_gzip source name out_var)
  set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND ${ZORVANDI_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()

# Drops the compiler's version notes (.comment) from a stripped program, as
# Debian's own stripping does. Runs after the program's install rule.
function(zorvandi_strip_comment program)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(
        COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

set(zorvandi_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(zorvandi_compressed)

if(TARGET zorvandi)
  install(TARGETS zorvandi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  zorvandi_strip_comment(zorvandi)
  install(FILES ${zorvandi_packaging}/zorvandi.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # What software centres list: names, summary, description, screenshot.
  install(FILES ${zorvandi_packaging}/zorvandi.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The window's own icon, a 64 x 64 picture.
  install(FILES ${PROJECT_SOURCE_DIR}/app/icons/zorvandi.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
  zorvandi_gzip(${zorvandi_packaging}/zorvandi.1 zorvandi.1 zorvandi_man_page)
  install(FILES ${zorvandi_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND zorvandi_compressed ${zorvandi_man_page})
endif()

if(TARGET zorvandi-bench)
  install(TARGETS zorvandi-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  zorvandi_strip_comment(zorvandi-bench)
  zorvandi_gzip(${zorvandi_packaging}/zorvandi-bench.1 zorvandi-bench.1 zorvandi_bench_man_page)
  install(FILES ${zorvandi_bench_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND zorvandi_compressed ${zorvandi_bench_man_page})
  # The JSON Schemas of --json's output and of fleet --json's, for the
  # scripts that read them.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/zorvandi-bench.schema.json
                ${PROJECT_SOURCE_DIR}/docs/zorvandi-bench-fleet.schema.json
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvandi)
  # The Slurm scripts of a fleet check, as examples to copy (plain files:
  # Debian keeps executables out of /usr/share/doc).
  install(FILES ${zorvandi_packaging}/examples/zorvandi-fleet.sbatch
                ${zorvandi_packaging}/examples/zorvandi-fleet-summary.sbatch
                ${zorvandi_packaging}/examples/zorvandi-fleet-submit
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvandi/examples)
endif()

if(TARGET zorvandi-server)
  install(TARGETS zorvandi-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  zorvandi_strip_comment(zorvandi-server)
  zorvandi_gzip(${zorvandi_packaging}/zorvandi-server.1 zorvandi-server.1 zorvandi_server_man_page)
  install(FILES ${zorvandi_server_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND zorvandi_compressed ${zorvandi_server_man_page})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/zorvandi-server-api.schema.json
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvandi)
  # The deployment's files, to copy into place: a systemd unit with its
  # sandbox and an nginx site (TLS, limits, the forwarded address).
  install(FILES ${zorvandi_packaging}/server/zorvandi-server.service
                ${zorvandi_packaging}/server/zorvandi-server.nginx
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvandi/server)
endif()

# The package's changelog (a native package: changelog.gz) and copyright.
zorvandi_gzip(${zorvandi_packaging}/changelog changelog zorvandi_changelog)
list(APPEND zorvandi_compressed ${zorvandi_changelog})
add_custom_target(zorvandi_packaging_files ALL DEPENDS ${zorvandi_compressed})
set(zorvandi_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
install(FILES ${zorvandi_changelog} DESTINATION ${zorvandi_doc_dir})
install(FILES ${zorvandi_packaging}/copyright DESTINATION ${zorvandi_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/source_date_epoch.cmake)
# cpack passes on only the CPACK_ variables.
set(CPACK_ZORVANDI_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PACKAGE_NAME zorvandi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zorvandi developers <zorvandi@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CPU speed benchmark with a window (硬件速度测试) and a command")
# Lines of at most 80 characters; an empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "zorvandi is a one-minute single-core CPU benchmark with a small Qt window,
硬件速度测试 Zorvandi. Press its start button and for one minute it repeats a
fixed round of work: fill 208000 pseudo-random values, encrypt their byte
image with DES, compress it with zlib, then decompress and decrypt it again.
The window shows a mark for every round and then a score of about one
hundredth of the rounds.

zorvandi-bench runs the same round without a window, on one or more threads,
for servers, machine comparisons and overclock tests. It can check every
round's result and report the score as JSON.

zorvandi-server keeps results uploaded by zorvandi-bench (in SQLite, or in
PostgreSQL for several servers) and answers where a score stands among
machines of the same CPU. It stores no host, user or address.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link come from dpkg-shlibdeps; the Qt platform
# plugins are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET zorvandi)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # Every text of the window is Chinese. In a Wayland session without
  # Xwayland the window needs Qt's Wayland platform.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-wayland")
endif()
# A cross build (cmake/toolchain-*.cmake) packages for its target: Debian's
# name of the architecture, and dpkg-shlibdeps told so
# (cmake/source_date_epoch.cmake, which cpack reads first, passes it on).
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -q DEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(CPACK_ZORVANDI_HOST_ARCH ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
include(CPack)
