// The program state of the shell: the form description, whether the event
// loop has started, whether the shell is ending, and the exit hook.
#pragma once

#include "app/form_description.h"

struct ShellState {
  FormDescription form;
  bool loop_started = false;  // set when RunMessageLoop is entered
  bool ending = false;        // set when shut-down begins
  void (*exit_hook)() = nullptr;
};

ShellState& Shell();

// Whether any window of the form description is on screen.
bool AnyWindowExists();
