#include "app/shut_down.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "app/event_loop.h"
#include "app/shell_state.h"
#include "bench/host.h"

void RegisterExitHook(void (*routine)()) { Shell().exit_hook = routine; }

int32_t ShutDown() {
  ShellState& shell = Shell();
  shell.ending = true;
  if (QCoreApplication::instance() != nullptr) {
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) windows.append(window);
    for (const QPointer<QWidget>& window : windows) delete window.data();
  }
  if (void (*hook)() = std::exchange(shell.exit_hook, nullptr)) hook();
  // The other services learn that the program ends.
  SetBenchHost(nullptr);
  StopEventTicker();
  delete std::exchange(shell.application, nullptr);
  return QuitCode();
}
