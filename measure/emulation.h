// Whether this program runs under a user-mode CPU emulator (qemu-user),
// where its speed says nothing about the machine's processor.
//
// The rule: the machine uname names is the program's own architecture (an
// emulator reports the one it emulates), while /proc/cpuinfo is the real
// kernel's description of the real processor. When both name a family and
// the families differ (an aarch64 or s390x program reading an x86 cpuinfo),
// the program is emulated.
//
// Its limits: an emulator that also describes the emulated processor in
// /proc/cpuinfo (Debian 12's qemu-user 7.2 does not for arm64 and s390x;
// later releases do for some targets), a whole emulated machine
// (qemu-system: its kernel describes the emulated processor), and an
// emulator of the host's own architecture are not seen; nor is a cpuinfo
// whose family is not known. It never says "emulated" without that
// contradiction.
#pragma once

#include <filesystem>
#include <string_view>

// The rule on its inputs: the uname machine and the text of /proc/cpuinfo.
bool LooksEmulated(std::string_view machine, std::string_view cpuinfo);

// The rule on this process: uname(2) and <root>/proc/cpuinfo.
bool RunsUnderEmulation(const std::filesystem::path& root = "/");
