// Whether the test program runs under a user-mode CPU emulator: the cross
// builds run their tests under qemu-user (tests/CMakeLists.txt defines
// ZORVANDI_TESTS_UNDER_EMULATOR there). qemu-user runs the program's own
// instructions but passes its system calls to this machine's kernel, and it
// cannot start another program of the target's architecture (binfmt_misc is
// not set up), so a few tests cannot run under it; they skip with the reason.
#pragma once

#ifdef ZORVANDI_TESTS_UNDER_EMULATOR
inline constexpr bool kUnderEmulator = true;
#else
inline constexpr bool kUnderEmulator = false;
#endif

// Why a death test skips under the emulator: it runs the test program again
// in a new process, which qemu-user cannot start.
inline constexpr const char* kNoDeathTestsUnderEmulator =
    "death tests start the test program again, which qemu-user cannot do without binfmt_misc "
    "(execv: Exec format error)";
