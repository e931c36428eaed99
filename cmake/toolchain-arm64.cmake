# 64-bit ARM (Debian arm64) with g++-aarch64-linux-gnu. The target's zlib
# and OpenSSL are Debian's multiarch packages (zlib1g-dev:arm64,
# libssl-dev:arm64, installed by scripts/install-deps.sh), so the programs
# link them as they would on an ARM machine and the package's dependencies
# come from dpkg-shlibdeps.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZORVANDI_TARGET_TRIPLET aarch64-linux-gnu)
set(ZORVANDI_EMULATOR_NAME aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross_toolchain.cmake)
