#include "app/shut_down.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "app/event_loop.h"
#include "app/run_history.h"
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
  // The last run's record is on the disk before the process ends.
  FinishRunHistory();
  // The other services learn that the program ends.
  SetBenchHost(nullptr);
  StopEventTicker();
  // Qt 6.4's Wayland platform can hang in its own destructor: the display
  // waits for its event thread, which waits in wl_display_read_events for a
  // read that the main thread prepared and never finishes. There the platform
  // stays until the process ends (still reachable through the shell's state);
  // nothing of the program runs after this.
  if (shell.application == nullptr || QGuiApplication::platformName() != QLatin1String("wayland")) {
    delete std::exchange(shell.application, nullptr);
  }
  return QuitCode();
}
