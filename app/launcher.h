// The start button's handler: runs the tests whose boxes are ticked.
#pragma once

// Handler of the click of 按钮1: reads the disk box, then the CPU box, and
// runs the ticked tests in that order, with 按钮1 disabled around the CPU test.
void HandleStartClick();

// The disk test: it does no work and writes nothing.
void RunDiskTest();

// The routine HandleStartClick runs as the CPU test: RunSingleCoreTest unless
// a test has put another in its place (nullptr restores it).
void SetCpuTestRoutine(void (*routine)());
