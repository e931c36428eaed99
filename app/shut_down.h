// The shut-down of the shell and the exit hook it calls. Both a normal end
// and the fatal report end here.
#pragma once

#include <cstdint>

// Records the routine that a normal shut-down calls once; a later
// registration replaces an earlier one, nullptr drops it.
void RegisterExitHook(void (*routine)());

// Shuts the shell down: destroys the windows, calls the exit hook once and
// releases the services. Returns the code of the quit request.
int32_t ShutDown();
