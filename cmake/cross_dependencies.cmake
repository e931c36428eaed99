# The libraries of a cross build (cmake/toolchain-*.cmake). zlib and OpenSSL
# are the target's own (multiarch, or unpacked by cmake/target_packages.cmake);
# the header-only ones (nlohmann-json, CLI11) come from this machine's
# packages as they are. Two need more:
# - {fmt}: Debian's libfmt-dev is built for this machine only, so the cross
#   build uses fmt in its header-only form (FMT_HEADER_ONLY), the same code
#   compiled into each program.
# - GoogleTest: built for the target from the sources Debian ships in
#   /usr/src/googletest (package googletest).
# Both are made known to the find_package() calls of the folders as found.
if(ZORVANDI_TARGET_PACKAGES)
  include(${CMAKE_CURRENT_LIST_DIR}/target_packages.cmake)
  set(target_include ${ZORVANDI_TARGET_ROOT}/usr/include/${ZORVANDI_TARGET_TRIPLET})
else()
  set(target_include /usr/include/${ZORVANDI_TARGET_TRIPLET})
endif()
# The architecture's own headers of multiarch packages (OpenSSL's
# configuration), which the cross compiler does not search by itself.
include_directories(SYSTEM ${target_include})

add_library(zorvandi_fmt_header_only INTERFACE)
target_compile_definitions(zorvandi_fmt_header_only INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS zorvandi_fmt_header_only)
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/fmt-config.cmake "")

if(ZORVANDI_BUILD_TESTS)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own CMake file names its targets GTest::gtest and
  # GTest::gtest_main, as its installed package does.
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake "")
endif()
