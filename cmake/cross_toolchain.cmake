# What the two cross toolchains share: Debian's cross compilers for
# ZORVANDI_TARGET_TRIPLET, and the user-mode emulator that runs the target's
# programs (test discovery and ctest) on this machine. binfmt_misc is not
# assumed to be set up, so the emulator is named explicitly; -L gives it the
# target's C library as installed by the cross compiler's packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZORVANDI_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZORVANDI_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZORVANDI_TARGET_TRIPLET})

# The C library comes from that folder too (LD_LIBRARY_PATH), beside its own
# dynamic loader: otherwise the loader finds a multiarch libc6 of another
# version in /lib/<triplet> first, and the two halves of glibc together hang
# in pthread_create.
find_program(ZORVANDI_EMULATOR qemu-${ZORVANDI_EMULATOR_NAME}-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORVANDI_EMULATOR} -L /usr/${ZORVANDI_TARGET_TRIPLET}
    -E LD_LIBRARY_PATH=/usr/${ZORVANDI_TARGET_TRIPLET}/lib)

# Programs (python3, gzip, dpkg-shlibdeps) come from this machine; libraries
# and packages' CMake files only from the target's folders.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZORVANDI_TARGET_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (which FindOpenSSL asks first) reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR}
    "${ZORVANDI_TARGET_ROOT}/usr/lib/${ZORVANDI_TARGET_TRIPLET}/pkgconfig:${ZORVANDI_TARGET_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ZORVANDI_TARGET_ROOT}")
