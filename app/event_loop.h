// The event loop of the shell and the quit request that ends it. The quit
// request is the shell's own flag and code; it is never a queued Qt event, so
// a later nested event loop (the fatal report's box) cannot swallow it.
#pragma once

#include <cstdint>

// Runs the event loop; returns when the quit request has been taken. Returns
// at once if no window of the program exists.
void RunMessageLoop();

// Posts the quit request with its code. The running loop ends when control
// gets back to it; ProcessEvents does nothing while the request waits.
void PostQuitRequest(int32_t code);
bool QuitRequested();
// The code of the last quit request (0 if none was posted).
int32_t QuitCode();

// Handles the events that are waiting, then returns. Returns at once while
// the quit request waits, and never ends the program itself. The CPU test
// calls it after every sample value and every transform.
void ProcessEvents();

// Runs an event handler inside the dispatch of the event that raised it.
void RunEventHandler(void (*handler)());

// Stops the background tick of ProcessEvents; part of the shut-down.
void StopEventTicker();
