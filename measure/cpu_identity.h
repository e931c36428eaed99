// What /proc/cpuinfo says about the processor, whatever the architecture:
// its name, and which family of instruction sets the kernel describes.
#pragma once

#include <string>
#include <string_view>

// The processor's name from the text of /proc/cpuinfo, or empty when the
// text does not name it:
// - "model name" where the kernel gives one (x86, some ARM kernels);
// - on ARM, the "CPU implementer" and "CPU part" numbers named through a
//   table of published part numbers ("ARM Cortex-A72"), distinct cores in
//   their order joined by " + " ("ARM Cortex-A55 + ARM Cortex-A76"); a part
//   the table lacks by its numbers ("ARM part 0xd99"), unless
//   `board_model` (the device tree's model) names the machine instead;
// - on IBM Z, "IBM/S390 machine <type>" from the vendor and the machine
//   type of the first processor line.
std::string CpuModelOf(std::string_view cpuinfo, std::string_view board_model = {});

enum class CpuFamily { kUnknown, kX86, kArm, kS390 };

// The family /proc/cpuinfo describes: x86 by its vendor (GenuineIntel,
// AuthenticAMD, ...) or "flags" line, ARM by "CPU implementer", IBM Z by
// vendor IBM/S390.
CpuFamily CpuInfoFamily(std::string_view cpuinfo);

// The family of a uname machine name: x86_64 and i?86, aarch64 and arm*,
// s390x and s390.
CpuFamily MachineFamily(std::string_view machine);
