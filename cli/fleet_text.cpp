/*
 * Builds the plain text of a fleet report, in this order: a summary line, each group's key and
 * statistics, a table of hosts, a table of cores when there are per-core runs, the missing hosts,
 * and the rule wrapped to kLineWidth. Every name taken from a result passes through Shown before
 * it is printed. StandingCells fills the shared columns of both tables from a standing and the
 * statistics of its group. The group is found by the row's group index, using its host statistics
 * for hosts and its core statistics for cores.
 */
#include "cli/fleet_text.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

#include "cli/text_chart.h"
#include "results/fleet.h"
#include "results/plural.h"

namespace {

// The rule is printed in lines of at most this many columns.
constexpr std::size_t kLineWidth = 80;

// Names come from result files: control characters (a terminal's escape
// sequences among them) are shown as '?'.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x20, and 0x7f, become '?'. Bytes of 0x80 and above pass through unchanged, so
    // multi-byte UTF-8 names stay whole.
    shown += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return shown;
}

std::string Number(double value) { return fmt::format("{:.2f}", value); }

std::string Share(double part, double whole) {
  // A whole of zero or less gives "-" instead of dividing by it. Share(0.36, 24.10) gives "1.5 %".
  return whole > 0.0 ? fmt::format("{:.1f} %", 100.0 * part / whole) : "-";
}

// "24 hosts, median 24.10, spread 0.36 (1.5 %), threshold 1.35 (5.6 %)", or
// why the group is not judged.
std::string StatsLine(const FleetGroupStats& stats, const char* member) {
  // An unjudged group states its size and how many members counted. The "undisturbed" wording
  // appears only when some members were left out, for example 3 hosts of which only 2 were
  // undisturbed.
  if (!stats.judged) {
    const std::string counted = stats.judged_members == stats.members
                                    ? Plural(static_cast<int64_t>(stats.members), member)
                                    : Plural(static_cast<int64_t>(stats.judged_members),
                                             fmt::format("undisturbed {}", member).c_str());
    return fmt::format("{}: too small to judge ({}, at least {} needed)",
                       Plural(static_cast<int64_t>(stats.members), member), counted,
                       kFleetMinGroupSize);
  }
  // The spread and the threshold are each also given as a share of the median.
  return fmt::format("{}, median {}, spread {} ({}), threshold {} ({})",
                     Plural(static_cast<int64_t>(stats.members), member), Number(stats.median),
                     Number(stats.spread), Share(stats.spread, stats.median),
                     Number(stats.threshold), Share(stats.threshold, stats.median));
}

std::string GroupsText(const FleetReport& report) {
  std::string text;
  // Groups are numbered from 1 here, and the tables' group column uses the same index + 1, so the
  // numbers match.
  for (std::size_t index = 0; index < report.groups.size(); ++index) {
    const FleetGroup& group = report.groups[index];
    text += fmt::format("group {}: {}, {}, {}, workload {}, version {}\n", index + 1,
                        Shown(group.key.cpu_model), Plural(group.key.online_cpus, "CPU"),
                        Plural(group.key.threads, "thread"), Shown(group.key.workload),
                        Shown(group.key.version));
    text += fmt::format("  {}\n", StatsLine(group.hosts, "host"));
    // The cores line appears only for groups that have per-core members.
    if (group.cores.members > 0)
      text += fmt::format("  cores: {}\n", StatsLine(group.cores, "core"));
  }
  return text;
}

// The cells every row has after its names: score, runs, the host's own
// spread, its distance from the group's median, the verdict.
// The distance is "-" in a group without an undisturbed member to measure
// it from.
std::vector<std::string> StandingCells(const FleetStanding& standing,
                                       const FleetGroupStats& stats) {
  // The own spread is shown only with two or more runs, as a ± share of the score.
  // relative_distance is a fraction, so 0.056 prints as "+5.6 %". kNone prints "-" instead of a
  // name.
  return {
      Number(standing.score), std::to_string(standing.runs.size()),
      standing.runs.size() > 1 ? fmt::format("±{}", Share(standing.own_spread, standing.score))
                               : "-",
      stats.judged_members > 0 ? fmt::format("{:+.1f} %", 100.0 * standing.relative_distance) : "-",
      standing.verdict == FleetVerdict::kNone ? "-"
                                              : std::string(FleetVerdictName(standing.verdict))};
}

// An empty node name prints "-", so the column never has a blank cell.
std::string NodeCell(const std::string& node) { return node.empty() ? "-" : Shown(node); }

std::string HostsTable(const FleetReport& report) {
  std::vector<std::vector<std::string>> rows = {
      {"host", "node", "group", "score", "runs", "spread", "distance", "verdict"}};
  for (const FleetHost& host : report.hosts) {
    std::vector<std::string> row = {Shown(host.host), NodeCell(host.node),
                                    std::to_string(host.group + 1)};
    // host.group must index report.groups. The host row uses that group's host statistics.
    for (std::string& cell : StandingCells(host.standing, report.groups[host.group].hosts))
      row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return TextTable(rows, {false, false, true, true, true, true, true, false});
}

std::string CoresTable(const FleetReport& report) {
  std::vector<std::vector<std::string>> rows = {
      {"host", "node", "cpu", "score", "runs", "spread", "distance", "verdict"}};
  for (const FleetCore& core : report.cores) {
    std::vector<std::string> row = {Shown(core.host), NodeCell(core.node),
                                    std::to_string(core.cpu)};
    // Core rows use the core statistics of their group, not its host statistics.
    for (std::string& cell : StandingCells(core.standing, report.groups[core.group].cores))
      row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return TextTable(rows, {false, false, true, true, true, true, true, false});
}

bool Flagged(const FleetStanding& standing) {
  // Only slow and fast count. Inconclusive and none are not flagged.
  return standing.verdict == FleetVerdict::kSlow || standing.verdict == FleetVerdict::kFast;
}

// "2 flagged", or with per-core runs "1 host and 2 cores flagged".
std::string FlaggedText(const FleetReport& report) {
  int64_t hosts = 0;
  int64_t cores = 0;
  for (const FleetHost& host : report.hosts) hosts += Flagged(host.standing) ? 1 : 0;
  for (const FleetCore& core : report.cores) cores += Flagged(core.standing) ? 1 : 0;
  // Without per-core rows the line counts hosts alone, for example "2 flagged".
  if (report.cores.empty()) return fmt::format("{} flagged", hosts);
  return fmt::format("{} and {} flagged", Plural(hosts, "host"), Plural(cores, "core"));
}

// `text` in lines of at most `width` columns, broken between words, each
// line after the first indented by `indent` spaces.
std::string Wrapped(std::string_view text, std::size_t width, std::size_t indent) {
  std::string wrapped;
  std::size_t line = 0;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // With width 10, "aaaa bbbb cccc" stays "aaaa bbbb" on the first line, because 4+1+4 = 9 fits.
    // "cccc" then moves to the next line, because 9+1+4 = 14 does not. A word wider than `width`
    // is put on a line alone, never split. The first word is never preceded by a break.
    if (line > 0 && line + 1 + word.size() > width) {
      wrapped += '\n';
      wrapped.append(indent, ' ');
      line = indent;
    } else if (line > 0) {
      // Two spaces in a row give an empty word. That word still adds its separating space, so runs
      // of spaces are kept.
      wrapped += ' ';
      ++line;
    }
    wrapped += word;
    line += word.size();
  }
  return wrapped;
}

}  // namespace

// `results` comes from the caller. report.hosts and report.groups give the other two counts of the
// summary line.
std::string FleetText(const FleetReport& report, std::size_t results) {
  std::string text = fmt::format(
      "fleet: {} from {} in {}, {}\n\n", Plural(static_cast<int64_t>(report.hosts.size()), "host"),
      Plural(static_cast<int64_t>(results), "result"),
      Plural(static_cast<int64_t>(report.groups.size()), "group"), FlaggedText(report));
  text += GroupsText(report);
  text += '\n';
  text += HostsTable(report);
  if (!report.cores.empty()) {
    text += "\ncores of the per-core runs, each judged among the cores of its group:\n";
    text += CoresTable(report);
  }
  if (!report.missing.empty()) {
    text += "\nmissing (expected, but no result):";
    // Missing names share one line, separated by spaces, each passed through Shown.
    for (const std::string& name : report.missing) {
      text += ' ';
      text += Shown(name);
    }
    text += '\n';
  }
  text += '\n';
  // The rule gets the prefix "rule: " and its continuation lines get no indent.
  text += Wrapped(fmt::format("rule: {}", kFleetRule), kLineWidth, 0);
  text += '\n';
  return text;
}
