// Runs one failure scenario against the real shell, named by the first
// argument. The report box is replaced by one that writes the report text to
// standard output; everything else, the shut-down and the exit code included,
// is the program's own. The exit hook, when called, writes "exit hook".
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>
#include <cstdio>
#include <cstring>

#include "app/event_loop.h"
#include "app/fatal_report.h"
#include "app/launcher.h"
#include "app/shell_state.h"
#include "app/shut_down.h"
#include "app/startup.h"
#include "app/window_services.h"
#include "bench/host.h"
#include "bench/memory.h"

namespace {

void PrintReport(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fflush(stdout);
}

void PrintExitHook() {
  std::fputs("exit hook", stdout);
  std::fflush(stdout);
}

QWidget* MainWindowWidget() {
  return FindWindow(Shell().form, form::MainWindow)->items.front().live;
}

void CloseMainWindow() {
  QCloseEvent close;
  QApplication::sendEvent(MainWindowWidget()->windowHandle(), &close);
}

// The CPU test's part in a close during a run: the window is closed inside
// ProcessEvents, the round ends, and its progress mark finds no output box.
void RunUntilClosed() {
  QCoreApplication::postEvent(MainWindowWidget()->windowHandle(), new QCloseEvent);
  QElapsedTimer timer;
  timer.start();
  while (AnyWindowExists() && timer.elapsed() < 2000) CurrentBenchHost().process_events();
  CurrentBenchHost().append_text("|");
}

int Run(const char* scenario) {
  const auto is = [scenario](const char* name) { return std::strcmp(scenario, name) == 0; };
  if (is("broken_description")) {
    FormDescription description = MainFormTemplate();
    description[0].items[1].number = description[0].items[2].number;
    LoadFormDescription(std::move(description));
  } else if (is("unknown_window_loaded")) {
    LoadWindow(0x52010002);
  } else if (is("unknown_window_read")) {
    GetControlProperty(0x52010002, form::cpu测试选择框, kPropertyChecked, -1);
  } else if (is("unknown_window_written")) {
    SetControlProperty(0x52010002, form::按钮1, kPropertyDisabled, -1, 1, 0);
  } else if (is("checked_read_after_close")) {
    CloseMainWindow();
    GetControlProperty(form::MainWindow, form::cpu测试选择框, kPropertyChecked, -1);
  } else if (is("checked_written_after_close")) {
    CloseMainWindow();
    SetControlProperty(form::MainWindow, form::cpu测试选择框, kPropertyChecked, -1, 1, 0);
  } else if (is("append_after_close")) {
    CloseMainWindow();
    AppendText(form::MainWindow, form::编辑框1, {"|"});
  } else if (is("append_to_unknown_window")) {
    AppendText(0x52010002, form::编辑框1, {"|"});
  } else if (is("append_to_a_button")) {
    AppendText(form::MainWindow, form::按钮1, {"|"});
  } else if (is("memory_request_fails")) {
    AllocateMemory(-8);
  } else if (is("close_during_run")) {
    SetCpuTestRoutine(&RunUntilClosed);
    RunMessageLoop();  // returns at once: the quit request was posted in the run
  } else if (is("normal_close")) {
    QCoreApplication::postEvent(MainWindowWidget()->windowHandle(), new QCloseEvent);
    RunMessageLoop();
    return ShutDown();
  } else {
    return 2;
  }
  std::fputs("the scenario did not end the program", stdout);
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  InitWindowServices();
  SetFatalReportBox(&PrintReport);
  RegisterExitHook(&PrintExitHook);
  LoadWindow(form::MainWindow);
  if (std::strcmp(argv[1], "close_during_run") == 0) {
    // Space on the focused start button, dispatched by the running loop.
    QWidget* button = MainWindowWidget()->focusWidget();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QCoreApplication::postEvent(button, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, " "));
    }
  }
  return Run(argv[1]);
}
