// Start-up and shut-down of the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/form_description.h"
#include "app/form_numbers.h"

// The program's entry routine: sets up the shell, loads MainWindow, runs the
// event loop and returns 0 when the loop has ended.
int32_t StartUp();

// Sets up the shell: the platform's services, the current directory (the
// folder of the program file), the memory service's fatal report, the bench
// host and the form description.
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

// Records the routine that a normal shut-down calls once; a later
// registration replaces an earlier one, nullptr drops it.
void RegisterExitHook(void (*routine)());

// Builds and shows the window of that number, or brings it to the front if it
// is already on screen.
void LoadWindow(WindowNumber window);

// Shuts the shell down: destroys the windows, calls the exit hook once and
// releases the services. Returns the code of the quit request.
int32_t ShutDown();
