// ProcessEvents, the quit request and RunMessageLoop.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/event_loop.h"
#include "app/launcher.h"
#include "bench/host.h"
#include "shell_fixture.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// Calls ProcessEvents until `done` holds; gives up after a second.
template <typename Done>
bool ProcessUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 1000) return false;
    ProcessEvents();
  }
  return true;
}

void PostCloseRequest() {
  // The window manager's close request arrives at the window itself.
  QCoreApplication::postEvent(fixture::Window()->windowHandle(), new QCloseEvent);
}

bool g_window_gone_inside_handler = false;
bool g_quit_requested_inside_handler = false;
void CloseDuringRun() {
  PostCloseRequest();
  g_window_gone_inside_handler = ProcessUntil([] { return !AnyWindowExists(); });
  g_quit_requested_inside_handler = QuitRequested();
}

#if defined(__x86_64__)
// Whether the CPU can report which register states are in use (XGETBV with
// ECX = 1) and has AVX at all.
bool CanSeeUpperHalves() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) {
    return false;
  }
  return __get_cpuid_count(0xD, 1, &a, &b, &c, &d) != 0 && (a & (1u << 2)) != 0;
}

// Bit 2 of XINUSE: the upper halves of the AVX registers hold data.
bool UpperHalvesInUse() {
  uint32_t low = 0, high = 0;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  return (low & (1u << 2)) != 0;
}

// Puts data into the upper half of YMM0, as Qt's AVX routines may leave it.
// Plain assembly in a function built without AVX, so that the compiler adds
// no VZEROUPPER of its own; called only where the CPU has AVX.
void DirtyUpperHalves() { asm volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0"); }

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};
#endif

#if defined(__x86_64__)
struct MarkSeries {
  int dirty_calls = 0;    // marks that began with the upper halves in use
  int painted_marks = 0;  // marks whose output box was painted within a second
  int dirty_returns = 0;  // calls of the host that returned with them in use
};

// Twenty marks as in a run: each a mark, then the host's steps until the
// output box is painted. With `dirty`, each call of the host begins with the
// upper halves in use, and the mark and the steps that painted are judged;
// without, every call is.
MarkSeries RunMarks(bool dirty) {
  const BenchHost& host = CurrentBenchHost();
  QWidget* viewport = fixture::Control<QPlainTextEdit>(form::编辑框1)->viewport();
  PaintCounter paints;
  viewport->installEventFilter(&paints);
  MarkSeries series;
  for (int mark = 0; mark < 20; ++mark) {
    if (dirty) {
      DirtyUpperHalves();
      series.dirty_calls += UpperHalvesInUse() ? 1 : 0;
    }
    host.append_text("|");
    series.dirty_returns += UpperHalvesInUse() ? 1 : 0;
    const int before = paints.count;
    QElapsedTimer timer;
    timer.start();
    while (paints.count == before && timer.elapsed() < 1000) {
      if (dirty) DirtyUpperHalves();
      host.process_events();
      if (!dirty || paints.count > before) series.dirty_returns += UpperHalvesInUse() ? 1 : 0;
    }
    series.painted_marks += paints.count > before ? 1 : 0;
  }
  viewport->removeEventFilter(&paints);
  return series;
}
#endif

}  // namespace

class EventLoopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InitWindowServices(); }
  void init() { QVERIFY(fixture::LoadFresh()); }
  void cleanupTestCase() { fixture::DestroyWindows(); }

  void a_waiting_event_is_handled() {
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QVERIFY(ProcessUntil([&fired] { return fired; }));
  }

  void waiting_key_presses_get_the_window_keyboard_handling() {
    QWidget* button = fixture::Control(form::按钮1);
    QCOMPARE(QApplication::focusWidget(), button);
    QCoreApplication::postEvent(button,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    QVERIFY(ProcessUntil(
        [] { return QApplication::focusWidget() == fixture::Control(form::cpu测试选择框); }));
  }

  // Qt's raster paint can leave the AVX registers' upper halves in use, and
  // the core's SSE code runs slower until they are cleared. So the window's
  // host hands control back with them clear after each pass that painted the
  // output box, as in a run: a mark, then the steps until the box is painted.
  // Qt's own code may or may not dirty them on a given machine, so a second
  // series starts each call with the upper halves in use on purpose: a host
  // that does not clear them fails there whatever Qt does. (Most calls of
  // process_events only look at a flag and return, leaving the state as it
  // was; the ones that painted went through Qt.)
  void the_window_host_returns_with_the_upper_vector_halves_clear() {
#if defined(__x86_64__)
    if (!CanSeeUpperHalves()) QSKIP("this CPU cannot report its AVX register state");
    const MarkSeries as_it_comes = RunMarks(false);
    QCOMPARE(as_it_comes.painted_marks, 20);
    QCOMPARE(as_it_comes.dirty_returns, 0);
    const MarkSeries dirtied = RunMarks(true);
    QCOMPARE(dirtied.dirty_calls, 20);
    QCOMPARE(dirtied.painted_marks, 20);
    QCOMPARE(dirtied.dirty_returns, 0);
#else
    QSKIP("x86-64 only");
#endif
  }

  // Runs last: once the loop has started, every close posts the quit request.
  void quit_request_stays_at_the_head_until_the_loop_takes_it() {
    // With no window, RunMessageLoop only marks the loop as started.
    fixture::DestroyWindows();
    RunMessageLoop();
    QVERIFY(fixture::LoadFresh());
    QVERIFY(!QuitRequested());

    // A close during a handler takes effect inside ProcessEvents.
    SetCpuTestRoutine(&CloseDuringRun);
    QTest::keyClick(fixture::Control(form::按钮1), Qt::Key_Space);
    SetCpuTestRoutine(nullptr);
    QVERIFY(g_window_gone_inside_handler);
    QVERIFY(g_quit_requested_inside_handler);
    QCOMPARE(QuitCode(), 0);
    // The launcher's write of property 6 after the window is gone is no failure.
    QVERIFY(!fixture::Item(form::按钮1).disabled);

    // While the request waits, ProcessEvents returns at once and handles nothing.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20) ProcessEvents();
    QVERIFY(!fired);
    QVERIFY(QuitRequested());

    // The loop takes the request at once and returns.
    QVERIFY(fixture::LoadFresh());
    timer.restart();
    RunMessageLoop();
    QVERIFY(timer.elapsed() < 1000);
    QVERIFY(!QuitRequested());
    QVERIFY(ProcessUntil([&fired] { return fired; }));

    // A close in the running loop posts the request, which ends the loop.
    QTimer::singleShot(10, [] { fixture::Window()->close(); });
    RunMessageLoop();
    QVERIFY(!AnyWindowExists());
    QVERIFY(!QuitRequested());
    QCOMPARE(QuitCode(), 0);
  }
};

QTEST_MAIN(EventLoopTest)
#include "event_loop_test.moc"
