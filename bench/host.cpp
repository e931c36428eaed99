/*
 * Keeps the installed BenchHost behind one pointer that starts at a quiet host and is read by
 * CurrentBenchHost.
 */
#include "bench/host.h"

#include <cstdio>
#include <cstdlib>

#include "bench/uptime.h"

namespace {

void DiscardText(std::string_view) {}
void NoEvents() {}

constexpr BenchHost kQuietHost{&DiscardText, &NoEvents, &GetUptimeMs, &ReportFatalToStandardError};
const BenchHost* g_host = &kQuietHost;

}  // namespace

void ReportFatalToStandardError(std::string_view message, int32_t code) {
  std::fprintf(stderr, "运行时出错! 错误代码：%d 错误信息：%.*s\n", code,
               static_cast<int>(message.size()), message.data());
  std::_Exit(255);
}

// Null restores the quiet host, so CurrentBenchHost can always dereference g_host.
void SetBenchHost(const BenchHost* host) { g_host = host != nullptr ? host : &kQuietHost; }

const BenchHost& CurrentBenchHost() { return *g_host; }
