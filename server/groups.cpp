/*
 * Derives a result's group key. The CPU model is normalised by lowering case, stripping trademark
 * marks and noise words, and stopping at "@". It is then joined with the architecture, thread
 * count, per-core flag, workload, version and hypervisor state. KeyText limits each part to a
 * fixed character set, so the ':' separators can only come from the format.
 */
#include "server/groups.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace {

// The words a vendor adds to a model name that say nothing about the CPU.
constexpr std::array<std::string_view, 3> kNoiseWords{"(r)", "(tm)", "cpu"};

std::vector<std::string> LowerWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// "(R)" and "(TM)" also come glued to a word: "Intel(R)", "Core(TM)".
std::string WithoutMarks(std::string word) {
  for (const std::string_view mark : {std::string_view("(r)"), std::string_view("(tm)")}) {
    // The search restarts from the start after each erase, so "intel(r)(r)" loses both marks.
    for (auto at = word.find(mark); at != std::string::npos; at = word.find(mark)) {
      word.erase(at, mark.size());
    }
  }
  return word;
}

bool IsNoise(std::string_view word) {
  for (const std::string_view noise : kNoiseWords) {
    if (word == noise) return true;
  }
  return false;
}

// The key's text for the model: its words joined by "-", and nothing but
// letters, digits, "-", "_" and "." (anything else becomes "_").
std::string KeyText(std::string_view model) {
  std::string key;
  for (const char c : model) {
    const bool plain =
        std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
    // ':' is not plain and becomes '_', so no part can add a separator to the key.
    key += c == ' ' ? '-' : (plain ? c : '_');
  }
  return key;
}

std::string_view HypervisorText(const std::optional<bool>& hypervisor) {
  if (!hypervisor) return "unknown";
  return *hypervisor ? "vm" : "metal";
}

}  // namespace

std::string NormalisedCpuModel(std::string_view model) {
  std::string normalised;
  for (std::string word : LowerWords(model)) {
    // "@ 3.20GHz" ends the name: the clock is the model's.
    if (word == "@" || word.starts_with("@")) break;
    word = WithoutMarks(std::move(word));
    // A word that was only a mark, such as "(tm)", is empty after stripping and is skipped.
    if (word.empty() || IsNoise(word)) continue;
    if (!normalised.empty()) normalised += ' ';
    normalised += word;
  }
  return normalised;
}

std::string GroupKeyOf(const StoredResult& result) {
  // An empty architecture is keyed as "unknown", and the thread count gets a "t" suffix.
  return fmt::format("{}:{}:{}t:{}:{}:{}:{}", KeyText(NormalisedCpuModel(result.cpu_model)),
                     KeyText(result.architecture.empty() ? "unknown" : result.architecture),
                     result.threads, result.per_core ? "per-core" : "whole",
                     KeyText(result.workload), KeyText(result.version),
                     HypervisorText(result.hypervisor));
}

GroupSummary GroupOf(const StoredResult& result) {
  GroupSummary group;
  group.key = GroupKeyOf(result);
  group.cpu_model = NormalisedCpuModel(result.cpu_model);
  // The summary keeps the raw architecture, so an empty one stays empty here while the key says
  // "unknown".
  group.architecture = result.architecture;
  group.threads = result.threads;
  group.per_core = result.per_core;
  group.workload = result.workload;
  group.version = result.version;
  group.hypervisor = result.hypervisor;
  return group;
}
