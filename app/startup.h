// Start-up of the program; its shut-down is in shut_down.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/form_description.h"
#include "app/form_numbers.h"

// The program's entry routine: sets up the shell, loads MainWindow, runs the
// event loop and returns 0 when the loop has ended.
int32_t StartUp();

// Sets up the shell: the platform's services, the current directory (the
// folder of the program file), the heap policy of the test's large blocks,
// the bench host with the fatal report (with the recorder of the runs,
// app/run_history.h, unless ZORVANDI_NO_HISTORY switches it off), and the
// form description.
void InitWindowServices();

// The Qt platform that InitWindowServices starts the platform's services on
// (see display_platform.h); empty leaves the choice to Qt.
void SetPlatform(std::string_view platform);

// Validates the description, binds its handlers and makes it the shell's.
// A description that cannot be used ends in the fatal report
// "载入窗口模板数据段出错!".
void LoadFormDescription(FormDescription description);

// The program's start and exit hooks; both do nothing.
void StartHook();
void ExitHook();

// Builds and shows the window of that number, or brings it to the front if it
// is already on screen.
void LoadWindow(WindowNumber window);
