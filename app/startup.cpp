#include "app/startup.h"

#include <QApplication>
#include <QIcon>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/display_platform.h"
#include "app/event_handlers.h"
#include "app/event_loop.h"
#include "app/fatal_report.h"
#include "app/main_window.h"
#include "app/run_history.h"
#include "app/shell_state.h"
#include "app/shut_down.h"
#include "app/vector_state.h"
#include "app/window_services.h"
#include "bench/host.h"
#include "bench/memory.h"
#include "bench/uptime.h"

namespace {

// The program takes no command line; Qt gets the program's name and, when
// the shell chose one, the platform (SetPlatform). QApplication keeps
// references to both for its whole life.
int g_argc = 1;
char g_program_name[] = "zorvandi";
char g_platform_option[] = "-platform";
std::string g_platform;
char* g_argv[] = {g_program_name, nullptr, nullptr, nullptr};

void AppendToOutputBox(std::string_view text) {
  AppendText(form::MainWindow, form::编辑框1, {text});
  ClearUpperVectorState();
}

constexpr BenchHost kWindowHost{&AppendToOutputBox, &ProcessEvents, &GetUptimeMs,
                                &ReportFatalError};
// The same host with the recorder that keeps the runs in the history.
constexpr BenchHost kRecordingWindowHost{&AppendToOutputBox, &ProcessEvents, &GetUptimeMs,
                                         &ReportFatalError,
                                         RunObserver{&RecordRunStart, &RecordRound, &RecordRunEnd}};

// Qt ends the process with an abort and a page of advice when the platform
// it was given cannot open (a DISPLAY whose server does not answer, a
// WAYLAND_DISPLAY whose socket is not there). While QApplication starts, its
// messages are held back: a fatal one becomes the program's own one line
// and exit status, as without any display; the others are written as Qt
// would have written them once the application has started.
std::vector<std::string> g_held_messages;

void HoldStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line =
        DisplayNotThereMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                               g_platform.empty() ? std::getenv("QT_QPA_PLATFORM") : nullptr);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::_Exit(kNoDisplayExitStatus);
  }
  g_held_messages.push_back(qFormatLogMessage(type, context, text).toStdString());
}

void StartApplication() {
  const QtMessageHandler previous = qInstallMessageHandler(&HoldStartUpMessage);
  Shell().application = new QApplication(g_argc, g_argv);
  qInstallMessageHandler(previous);
  for (std::string& message : g_held_messages) {
    message += '\n';
    std::fwrite(message.data(), 1, message.size(), stderr);
  }
  g_held_messages.clear();
}

void EnterProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) std::filesystem::current_path(program.parent_path(), error);
}

}  // namespace

int32_t StartUp() {
  InitWindowServices();
  // All floating-point exceptions masked, rounding to nearest.
  std::fesetenv(FE_DFL_ENV);
  StartHook();
  RegisterExitHook(&ExitHook);
  LoadWindow(form::MainWindow);
  RunMessageLoop();
  return 0;
}

void InitWindowServices() {
  if (QCoreApplication::instance() == nullptr) {
    // On X the window is drawn a mark at a time, once a round, from inside
    // the round. With the shared-memory image Qt uses by default, every paint
    // first waits for the X server to finish reading the last one: a round
    // trip to another process each round, in which the round's thread sleeps
    // and wakes up colder. It cost the CPU test a tenth of its rounds in a
    // real window. Copying the few changed pixels over the connection does
    // not wait. A value the user set is left as it is.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    if (!g_platform.empty()) {
      g_argv[1] = g_platform_option;
      g_argv[2] = g_platform.data();
      g_argc = 3;
    }
    StartApplication();
  }
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zorvandi.png")));
  EnterProgramFolder();
  KeepLargeBlocksInHeap();
  SetBenchHost(KeepsRunHistory(std::getenv(kNoHistoryVariable)) ? &kRecordingWindowHost
                                                                : &kWindowHost);
  LoadFormDescription(MainFormTemplate());
}

void SetPlatform(std::string_view platform) { g_platform = std::string(platform); }

void LoadFormDescription(FormDescription description) {
  if (!IsWellFormed(description)) ReportFatalError("载入窗口模板数据段出错!", 0);
  BindEventHandlers(description);
  Shell().form = std::move(description);
}

void StartHook() {}

void ExitHook() {}

void LoadWindow(WindowNumber window) {
  FormWindow* form_window = FindWindow(Shell().form, window);
  if (form_window == nullptr) ReportFatalError("载入启动窗口失败", 0);
  if (QWidget* live = form_window->items.front().live) {
    if (live->isMinimized()) {
      live->showNormal();
    } else {
      live->raise();
      live->activateWindow();
    }
    return;
  }
  auto* created = new MainWindow(*form_window);
  created->ShowCentred();
}
