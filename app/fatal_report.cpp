#include "app/fatal_report.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "app/run_history.h"
#include "app/shut_down.h"

namespace {

void ShowMessageBox(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (QApplication::instance() == nullptr) {
    std::fputs(shown.toUtf8().constData(), stderr);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), shown, QMessageBox::Ok);
  box.exec();
}

FatalReportBox g_box = &ShowMessageBox;
bool g_reporting = false;

}  // namespace

QString FatalReportText(std::string_view message, int32_t code) {
  QString text = QStringLiteral("运行时出错!\r\n\r\n");
  if (code != 0) text += QStringLiteral("错误代码：%1\r\n\r\n").arg(code);
  if (!message.empty()) {
    text += QStringLiteral("错误信息：") +
            QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())) +
            QStringLiteral("\r\n");
  }
  return text;
}

void SetFatalReportBox(FatalReportBox box) { g_box = box != nullptr ? box : &ShowMessageBox; }

void ReportFatalError(std::string_view message, int32_t code) {
  // A failure while the report is up (or during its shut-down) ends the
  // process without a second report.
  if (!g_reporting) {
    g_reporting = true;
    // A run still going (its window was closed, or it failed) ends here; its
    // record is written while the report is up.
    RecordRunCutShort();
    g_box(FatalReportText(message, code));
    RegisterExitHook(nullptr);
    ShutDown();
  }
  std::exit(-1);
}
