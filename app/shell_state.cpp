/*
 * Serves one shell state, made on first call, and checks windows by their first item's widget.
 */
#include "app/shell_state.h"

ShellState& Shell() {
  static ShellState state;
  return state;
}

bool AnyWindowExists() {
  for (const FormWindow& window : Shell().form) {
    if (!window.items.front().live.isNull()) return true;
  }
  return false;
}
