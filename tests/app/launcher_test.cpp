// The start button's handler with the real window and a fake CPU test: which
// boxes it reads, and the button's state around the test.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/event_loop.h"
#include "app/launcher.h"
#include "app/window_services.h"
#include "shell_fixture.h"

namespace {

// What the fake CPU test saw while it ran.
struct FakeTestLog {
  int runs = 0;
  bool button_disabled_during_run = false;
  bool untick_cpu_box_during_run = false;
};
FakeTestLog g_log;

void FakeCpuTest() {
  ++g_log.runs;
  const PropertyValue disabled =
      GetControlProperty(form::MainWindow, form::按钮1, kPropertyDisabled, -1);
  g_log.button_disabled_during_run =
      disabled.low == 1 && !fixture::Control(form::按钮1)->isEnabled();
  AppendText(form::MainWindow, form::编辑框1, {"ran"});
  if (g_log.untick_cpu_box_during_run) {
    // The user unticks the box while the test runs; events are handled inside it.
    QTest::mouseClick(fixture::Control(form::cpu测试选择框), Qt::LeftButton);
    ProcessEvents();
  }
}

// Counts every change of the start button's enabled state.
class EnabledChangeCounter : public QObject {
 public:
  int changes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) ++changes;
    return false;
  }
};

QCheckBox* CpuBox() { return fixture::Control<QCheckBox>(form::cpu测试选择框); }
QCheckBox* DiskBox() { return fixture::Control<QCheckBox>(form::硬盘测试选择框); }
QPushButton* Button() { return fixture::Control<QPushButton>(form::按钮1); }
QString BoxText() { return fixture::Control<QPlainTextEdit>(form::编辑框1)->toPlainText(); }

}  // namespace

class LauncherTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitWindowServices();
    SetCpuTestRoutine(&FakeCpuTest);
  }
  void init() {
    g_log = FakeTestLog{};
    QVERIFY(fixture::LoadFresh());
  }
  void cleanupTestCase() {
    fixture::DestroyWindows();
    SetCpuTestRoutine(nullptr);
  }

  // Each row ticks the boxes, clicks the button, and checks whether the CPU
  // test ran and whether the button was ever disabled.
  void click_runs_the_ticked_tests() {
    QFETCH(bool, disk_ticked);
    QFETCH(bool, cpu_ticked);
    QFETCH(bool, click_with_space);
    QFETCH(int, expected_runs);

    // The disk box is disabled in the window; only the program can tick it.
    DiskBox()->setChecked(disk_ticked);
    CpuBox()->setChecked(cpu_ticked);
    EnabledChangeCounter counter;
    Button()->installEventFilter(&counter);

    if (click_with_space) {
      QCOMPARE(QApplication::focusWidget(), Button());
      QTest::keyClick(Button(), Qt::Key_Space);
    } else {
      QTest::mouseClick(Button(), Qt::LeftButton);
    }
    Button()->removeEventFilter(&counter);

    QCOMPARE(g_log.runs, expected_runs);
    QCOMPARE(g_log.button_disabled_during_run, expected_runs == 1);
    // Disabled and enabled again around the CPU test, never otherwise.
    QCOMPARE(counter.changes, expected_runs == 1 ? 2 : 0);
    QVERIFY(Button()->isEnabled());
    QCOMPARE(BoxText(), expected_runs == 1 ? QStringLiteral("ran") : QString());
    // The launcher changes neither box.
    QCOMPARE(DiskBox()->isChecked(), disk_ticked);
    QCOMPARE(CpuBox()->isChecked(), cpu_ticked);
    QVERIFY(!DiskBox()->isEnabled());
    QVERIFY(CpuBox()->isEnabled());
  }
  void click_runs_the_ticked_tests_data() {
    QTest::addColumn<bool>("disk_ticked");
    QTest::addColumn<bool>("cpu_ticked");
    QTest::addColumn<bool>("click_with_space");
    QTest::addColumn<int>("expected_runs");
    QTest::newRow("no box ticked") << false << false << false << 0;
    QTest::newRow("as at start, by mouse") << false << true << false << 1;
    QTest::newRow("as at start, by Space") << false << true << true << 1;
    QTest::newRow("disk box only") << true << false << false << 0;
    QTest::newRow("both boxes") << true << true << false << 1;
  }

  void unticking_the_cpu_box_during_the_test_does_not_stop_it() {
    g_log.untick_cpu_box_during_run = true;
    QTest::mouseClick(Button(), Qt::LeftButton);
    QCOMPARE(g_log.runs, 1);
    QVERIFY(!CpuBox()->isChecked());
    QVERIFY(Button()->isEnabled());
    // The next click reads the unticked box and runs nothing.
    g_log.untick_cpu_box_during_run = false;
    QTest::mouseClick(Button(), Qt::LeftButton);
    QCOMPARE(g_log.runs, 1);
  }

  void the_disabled_button_raises_no_click_during_the_test() {
    // A second click while the test runs must not enter the handler again.
    SetCpuTestRoutine([] {
      ++g_log.runs;
      QTest::mouseClick(Button(), Qt::LeftButton);
      QTest::keyClick(Button(), Qt::Key_Space);
      ProcessEvents();
    });
    QTest::mouseClick(Button(), Qt::LeftButton);
    SetCpuTestRoutine(&FakeCpuTest);
    QCOMPARE(g_log.runs, 1);
  }
};

QTEST_MAIN(LauncherTest)
#include "launcher_test.moc"
