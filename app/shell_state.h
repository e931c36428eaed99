// The program state of the shell: the form description, whether the event
// loop has started, whether the shell is ending, the exit hook, and the
// platform's services when the shell made them.
#pragma once

#include "app/form_description.h"

class QApplication;

struct ShellState {
  FormDescription form;
  bool loop_started = false;  // set when RunMessageLoop is entered
  bool ending = false;        // set when shut-down begins
  void (*exit_hook)() = nullptr;
  // Made by InitWindowServices unless the process already had one. Released
  // by ShutDown, not by a static destructor, which would run after Qt's own
  // globals are gone.
  QApplication* application = nullptr;
};

ShellState& Shell();

// Whether any window of the form description is on screen.
bool AnyWindowExists();
