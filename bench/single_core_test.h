// The one-minute single-core CPU test: repeats a fixed round of work until
// more than 60000 ms have passed, writes a "|" per round to the output box,
// then a result line with the score.
#pragma once

// Runs the test through the installed BenchHost (bench/host.h): its output
// goes to the host's append_text, its clock is the host's uptime_ms.
void RunSingleCoreTest();
