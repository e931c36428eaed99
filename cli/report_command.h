// zorvandi-bench report --html FILE: one HTML page of result files, saved
// runs (@last, @best, @N) and the whole history (@all).
#pragma once

#include <string>
#include <vector>

struct CommandEnvironment;

// `report --html FILE FILE|@REF|@all...`, the arguments after "report".
int RunReportCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
