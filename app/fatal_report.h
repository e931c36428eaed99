// The fatal error report: every failure of the shell ends here. It shows the
// report in a modal box titled "错误", skips the exit hook, shuts the shell
// down and ends the process with exit code -1.
#pragma once

#include <cstdint>
#include <string_view>

class QString;

// The report's text: "运行时出错!\r\n\r\n", then the code line if code is not
// 0, then the message line if the message is not empty.
QString FatalReportText(std::string_view message, int32_t code);

// Shows the report text and returns when the user has dismissed it.
using FatalReportBox = void (*)(const QString& text);

// Replaces the box (tests record the text instead); nullptr restores the
// modal message box.
void SetFatalReportBox(FatalReportBox box);

[[noreturn]] void ReportFatalError(std::string_view message, int32_t code);
