// Which results are ranked together: the normalised CPU model (any case and
// spacing, without "(R)", "(TM)", "CPU" and the "@ 3.20GHz" suffix), the
// architecture, the threads, whole machine or per-core, the workload and the
// program's version; runs under a hypervisor, and those that do not say,
// form groups of their own.
#pragma once

#include <string>
#include <string_view>

#include "server/storage.h"

// "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz" is "intel core i7-8700".
std::string NormalisedCpuModel(std::string_view model);

// The group's key, as the API names it: printable ASCII without "/", "?",
// "#", "%" or blanks, e.g. "intel-core-i7-8700:x86_64:1t:whole:zorvandi-round_1:0.1.0:metal".
std::string GroupKeyOf(const StoredResult& result);

// The group's row as a backend creates it for the group's first result
// (count and median are the backend's to fill).
GroupSummary GroupOf(const StoredResult& result);
