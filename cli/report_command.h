// zorvandi-bench report --html FILE: one HTML page of result files, saved
// runs (@last, @best, @N) and the whole history (@all).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CommandEnvironment;

int RunReportCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);

// Writes `page` to `file`; returns an empty text, or one line that says why
// it was not written.
std::string WriteHtmlFile(const std::string& file, std::string_view page);
