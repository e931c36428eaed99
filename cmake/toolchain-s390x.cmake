# IBM Z (Debian s390x), the big-endian architecture, with
# g++-s390x-linux-gnu. Debian's multiarch zlib1g-dev:s390x does not install
# beside this machine's own libraries when their versions differ, so the
# target's zlib and OpenSSL are Debian's s390x packages unpacked into the
# build folder (cmake/target_packages.cmake) and linked statically: the
# emulated programs then need no library search path of their own.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZORVANDI_TARGET_TRIPLET s390x-linux-gnu)
set(ZORVANDI_EMULATOR_NAME s390x)
set(ZORVANDI_TARGET_PACKAGES zlib1g zlib1g-dev libssl3 libssl-dev)
set(ZORVANDI_TARGET_ROOT ${CMAKE_BINARY_DIR}/target-root)
list(APPEND CMAKE_FIND_ROOT_PATH ${ZORVANDI_TARGET_ROOT})
set(ZLIB_USE_STATIC_LIBS ON)
set(OPENSSL_USE_STATIC_LIBS ON)
include(${CMAKE_CURRENT_LIST_DIR}/cross_toolchain.cmake)
