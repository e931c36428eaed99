#include "bench/host.h"

#include "bench/uptime.h"

namespace {

void DiscardText(std::string_view) {}
void NoEvents() {}

constexpr BenchHost kQuietHost{&DiscardText, &NoEvents, &GetUptimeMs};
const BenchHost* g_host = &kQuietHost;

}  // namespace

void SetBenchHost(const BenchHost* host) { g_host = host != nullptr ? host : &kQuietHost; }

const BenchHost& CurrentBenchHost() { return *g_host; }
