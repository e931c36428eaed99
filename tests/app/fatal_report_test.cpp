// The fatal report: its text, and every failure of the shell ending in it with
// exit code -1 (run in a helper process, since the report ends the process).
#include <QProcess>
#include <QTest>

#include "app/fatal_report.h"

// Checks FatalReportText against fixed strings, then runs each failure scenario in the separate
// FATAL_SCENARIO_PROGRAM and reads what it printed and how it ended, because the report ends the
// process that shows it. Each scenario row gives the argument passed to the helper and the message
// its report must carry. A normal close is checked on its own and must print only the exit hook's
// text.
class FatalReportTest : public QObject {
  Q_OBJECT

 private slots:
  void report_text() {
    QFETCH(QString, message);
    QFETCH(int, code);
    QTEST(FatalReportText(message.toStdString(), code), "text");
  }
  void report_text_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // The rows show the layout: the header and a blank line always come first. A code line
    // followed by a blank line appears only for a nonzero code, and a message line only for a
    // non-empty message.
    QTest::newRow("no code, no message") << "" << 0 << "运行时出错!\r\n\r\n";
    QTest::newRow("message only") << "载入启动窗口失败" << 0
                                  << "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n";
    QTest::newRow("code only") << "" << 10 << "运行时出错!\r\n\r\n错误代码：10\r\n\r\n";
    QTest::newRow("negative code and message")
        << "分配 -8 字节内存失败!" << -3
        << "运行时出错!\r\n\r\n错误代码：-3\r\n\r\n错误信息：分配 -8 字节内存失败!\r\n";
  }

  void failures_end_in_the_report_and_exit_code_minus_one() {
    QFETCH(QString, scenario);
    QFETCH(QString, message);
    QProcess helper;
    helper.start(QStringLiteral(FATAL_SCENARIO_PROGRAM), {scenario});
    // Waits up to thirty seconds, so a scenario that hangs fails here instead of stalling the
    // suite.
    QVERIFY(helper.waitForFinished(30000));
    // NormalExit means the helper ended by exiting rather than by crashing, so its exit code
    // carries meaning.
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromUtf8(helper.readAllStandardOutput());
    // The report is shown once, and the exit hook is skipped.
    QCOMPARE(output, QStringLiteral("运行时出错!\r\n\r\n错误信息：") + message + "\r\n");
    // An exit status of -1 reaches the parent as its low eight bits, 255.
    QCOMPARE(helper.exitCode(), 255);
  }
  void failures_end_in_the_report_and_exit_code_minus_one_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("message");
    QTest::newRow("broken description") << "broken_description"
                                        << "载入窗口模板数据段出错!";
    QTest::newRow("unknown window loaded") << "unknown_window_loaded"
                                           << "载入启动窗口失败";
    QTest::newRow("unknown window read") << "unknown_window_read"
                                         << "未载入欲访问窗口组件所在的窗口";
    QTest::newRow("unknown window written") << "unknown_window_written"
                                            << "未载入欲访问窗口组件所在的窗口";
    QTest::newRow("checked read after close") << "checked_read_after_close"
                                              << "指定窗口尚未载入";
    QTest::newRow("checked written after close") << "checked_written_after_close"
                                                 << "指定窗口尚未载入";
    QTest::newRow("append after close") << "append_after_close"
                                        << "指定窗口或窗口组件不存在或尚未载入";
    QTest::newRow("append to unknown window") << "append_to_unknown_window"
                                              << "指定窗口或窗口组件不存在或尚未载入";
    QTest::newRow("append to a button") << "append_to_a_button"
                                        << "指定窗口或窗口组件不存在或尚未载入";
    QTest::newRow("memory request fails") << "memory_request_fails"
                                          << "分配 -8 字节内存失败!";
    QTest::newRow("close during run") << "close_during_run"
                                      << "指定窗口或窗口组件不存在或尚未载入";
  }

  void a_normal_close_calls_the_exit_hook_once_and_exits_with_zero() {
    QProcess helper;
    helper.start(QStringLiteral(FATAL_SCENARIO_PROGRAM), {QStringLiteral("normal_close")});
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    // Only the hook's text appears, with no report and no newline, since PrintExitHook writes
    // none.
    QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()), QStringLiteral("exit hook"));
    QCOMPARE(helper.exitCode(), 0);
  }
};

// The test process itself opens no window; the helper sets up window services itself.
QTEST_GUILESS_MAIN(FatalReportTest)
#include "fatal_report_test.moc"
