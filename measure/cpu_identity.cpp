/*
 * Names the processor and its family from "key : value" cpuinfo text. All parsing goes through
 * ForEachField, which hands each trimmed key and value to a callback; FieldValue, ArmCores and
 * S390Machine build on it. CpuModelOf tries its sources in a fixed order, CpuInfoFamily classifies
 * the text by its vendor and other fields, and MachineFamily classifies a machine name on its own.
 * Nothing throws: unusable text gives an empty name or kUnknown.
 */
#include "measure/cpu_identity.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// ARM processors by the numbers their "CPU implementer" and "CPU part" lines
// give, as the Arm and vendor manuals publish them (and the kernel's
// arch/arm64/include/asm/cputype.h lists them).
struct Implementer {
  uint32_t id;
  const char* name;
};
constexpr Implementer kImplementers[] = {
    {0x41, "ARM"},       {0x42, "Broadcom"}, {0x43, "Cavium"}, {0x46, "Fujitsu"},
    {0x48, "HiSilicon"}, {0x4e, "NVIDIA"},   {0x50, "APM"},    {0x51, "Qualcomm"},
    {0x61, "Apple"},     {0xc0, "Ampere"},
};

struct Part {
  uint32_t implementer;
  uint32_t part;
  const char* name;
};
constexpr Part kParts[] = {
    {0x41, 0xc07, "Cortex-A7"},  {0x41, 0xc09, "Cortex-A9"},   {0x41, 0xc0f, "Cortex-A15"},
    {0x41, 0xd03, "Cortex-A53"}, {0x41, 0xd04, "Cortex-A35"},  {0x41, 0xd05, "Cortex-A55"},
    {0x41, 0xd07, "Cortex-A57"}, {0x41, 0xd08, "Cortex-A72"},  {0x41, 0xd09, "Cortex-A73"},
    {0x41, 0xd0a, "Cortex-A75"}, {0x41, 0xd0b, "Cortex-A76"},  {0x41, 0xd0c, "Neoverse-N1"},
    {0x41, 0xd0d, "Cortex-A77"}, {0x41, 0xd40, "Neoverse-V1"}, {0x41, 0xd41, "Cortex-A78"},
    {0x41, 0xd44, "Cortex-X1"},  {0x41, 0xd46, "Cortex-A510"}, {0x41, 0xd47, "Cortex-A710"},
    {0x41, 0xd48, "Cortex-X2"},  {0x41, 0xd49, "Neoverse-N2"}, {0x41, 0xd4f, "Neoverse-V2"},
    {0x43, 0x0af, "ThunderX2"},  {0x46, 0x001, "A64FX"},       {0x48, 0xd01, "Kunpeng 920"},
    {0x4e, 0x004, "Carmel"},     {0x61, 0x022, "M1 Icestorm"}, {0x61, 0x023, "M1 Firestorm"},
    {0xc0, 0xac3, "Ampere-1"},
};

// Text that is all blank gives an empty view, so the substr below always has a real first
// character.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Calls `field(key, value)` for each "key : value" line, both trimmed.
template <typename Field>
void ForEachField(std::string_view text, Field&& field) {
  // Each pass takes one line, and a last line without '\n' is still read. A line without a colon
  // is skipped. Only the first colon splits the line, so a value may hold colons.
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      field(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
  }
}

// A number as cpuinfo writes it: 0x41, 0xd08, or decimal.
std::optional<uint32_t> NumberOf(std::string_view text) {
  int base = 10;
  // The size > 2 test keeps a bare "0x" in base 10, where 'x' is then rejected. At most 8 digits
  // are allowed after any prefix, so the value fits in uint32_t in either base; "0x41" gives 65.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  return value;
}

// "ARM Cortex-A72"; "ARM part 0xd99" for a part the table lacks, and
// nothing in that case when `known_only`.
std::optional<std::string> ArmCoreName(uint32_t implementer, uint32_t part, bool known_only) {
  const auto vendor = std::find_if(std::begin(kImplementers), std::end(kImplementers),
                                   [&](const Implementer& i) { return i.id == implementer; });
  // An implementer missing from the table is named by its number: 0x4 reads "implementer 0x04",
  // because {:#04x} counts the prefix in the width.
  const std::string vendor_name = vendor != std::end(kImplementers)
                                      ? std::string(vendor->name)
                                      : fmt::format("implementer {:#04x}", implementer);
  for (const Part& known : kParts) {
    if (known.implementer == implementer && known.part == part) {
      return vendor_name + " " + known.name;
    }
  }
  if (known_only) return std::nullopt;
  // The part is padded to three hex digits, so part 0x4 reads "part 0x004".
  return fmt::format("{} part {:#05x}", vendor_name, part);
}

// The distinct ARM cores of the text, in order; empty when it has no
// implementer and part lines, or (with `known_only`) any part is unknown.
std::string ArmCores(std::string_view cpuinfo, bool known_only) {
  std::vector<std::string> names;
  // The implementer from the latest "CPU implementer" line applies to each "CPU part" line after
  // it. An implementer that cannot be parsed resets it, so the parts that follow are skipped.
  std::optional<uint32_t> implementer;
  bool all_known = true;
  ForEachField(cpuinfo, [&](std::string_view key, std::string_view value) {
    if (key == "CPU implementer") implementer = NumberOf(value);
    if (key != "CPU part" || !implementer) return;
    const std::optional<uint32_t> part = NumberOf(value);
    if (!part) return;
    const std::optional<std::string> name = ArmCoreName(*implementer, *part, known_only);
    // With known_only, a single unknown part empties the whole result, so a mix of cores is never
    // named only in part.
    all_known = all_known && name.has_value();
    if (name && std::find(names.begin(), names.end(), *name) == names.end()) {
      names.push_back(*name);
    }
  });
  if (!all_known) return {};
  std::string joined;
  // Distinct names are joined with " + " in the order first seen, such as "ARM Cortex-A55 + ARM
  // Cortex-A76".
  for (const std::string& name : names) joined += (joined.empty() ? "" : " + ") + name;
  return joined;
}

// "IBM/S390 machine 8561" from "processor 0: version = FF, identification
// = 0E1F38, machine = 8561".
std::string S390Machine(std::string_view cpuinfo) {
  std::string machine;
  ForEachField(cpuinfo, [&](std::string_view key, std::string_view value) {
    // Only the first match counts. The key must start with "processor " including the space, so a
    // plain "processor" key never matches.
    if (!machine.empty() || key.substr(0, 10) != "processor ") return;
    const auto at = value.find("machine = ");
    if (at == std::string_view::npos) return;
    // The type runs from just after "machine = " to the next comma, space or tab, or to the end of
    // the value.
    std::string_view type = value.substr(at + 10);
    type = type.substr(0, type.find_first_of(", \t"));
    if (!type.empty()) machine = "IBM/S390 machine " + std::string(type);
  });
  return machine;
}

std::string FieldValue(std::string_view cpuinfo, std::string_view wanted) {
  std::string found;
  ForEachField(cpuinfo, [&](std::string_view key, std::string_view value) {
    // The first non-empty value wins. An empty value leaves found empty, so a later line with the
    // same key can still fill it.
    if (found.empty() && key == wanted) found = value;
  });
  return found;
}

}  // namespace

// Tries, in order: a "model name" line, ARM cores when every part is in the table, the S390
// machine, a non-blank board model, and last ARM cores with unknown parts named by number. A board
// model therefore wins over raw part numbers.
std::string CpuModelOf(std::string_view cpuinfo, std::string_view board_model) {
  if (std::string model = FieldValue(cpuinfo, "model name"); !model.empty()) return model;
  if (std::string cores = ArmCores(cpuinfo, true); !cores.empty()) return cores;
  if (FieldValue(cpuinfo, "vendor_id") == "IBM/S390") return S390Machine(cpuinfo);
  if (!Trim(board_model).empty()) return std::string(Trim(board_model));
  return ArmCores(cpuinfo, false);
}

CpuFamily CpuInfoFamily(std::string_view cpuinfo) {
  const std::string vendor = FieldValue(cpuinfo, "vendor_id");
  if (vendor == "IBM/S390") return CpuFamily::kS390;
  if (vendor == "GenuineIntel" || vendor == "AuthenticAMD" || vendor == "HygonGenuine" ||
      vendor == "CentaurHauls") {
    return CpuFamily::kX86;
  }
  // Without a known vendor, a "CPU implementer" line marks ARM and a "flags" line marks x86. An
  // unknown vendor_id falls through to the same checks.
  if (!FieldValue(cpuinfo, "CPU implementer").empty()) return CpuFamily::kArm;
  if (!FieldValue(cpuinfo, "flags").empty()) return CpuFamily::kX86;
  return CpuFamily::kUnknown;
}

CpuFamily MachineFamily(std::string_view machine) {
  // This matches 'i', any one character, then "86", four characters in all: i386 to i686.
  if (machine == "x86_64" ||
      (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")) {
    return CpuFamily::kX86;
  }
  // Any name starting with "arm", such as armv7l, counts as ARM.
  if (machine == "aarch64" || machine == "arm64" || machine.substr(0, 3) == "arm") {
    return CpuFamily::kArm;
  }
  if (machine == "s390x" || machine == "s390") return CpuFamily::kS390;
  return CpuFamily::kUnknown;
}
