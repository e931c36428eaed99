// The output box against a plain QPlainTextEdit fed the same appends the way
// the box was fed before it drew its marks itself: the same text, caret,
// scroll position, wrapping and pixels on screen, after every mark.
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "app/output_box.h"
#include "app/window_services.h"
#include "shell_fixture.h"

namespace {

constexpr std::string_view kStartLine = "单核测试中，需要一分钟...\r\n";
constexpr std::string_view kResultLine =
    "\r\n\r\n单核测试完成:  cpu得分:9.9901分， 相当于 奔腾E 9.9901G\r\n";

OutputBox* Box() { return fixture::Control<OutputBox>(form::编辑框1); }

void Append(std::string_view text) { AppendText(form::MainWindow, form::编辑框1, {text}); }

// A plain box in a window of its own, made like the output box and fed as
// the output box was fed before: a cursor at the end inserts the text, the
// box takes that cursor and scrolls it into view.
class PlainTwin {
 public:
  explicit PlainTwin(const OutputBox& box) {
    const QWidget& window = *box.window();
    window_.setFont(window.font());
    window_.setPalette(window.palette());
    window_.setFixedSize(window.size());
    plain_ = new QPlainTextEdit(&window_);
    plain_->setGeometry(box.geometry());
    plain_->setFrameStyle(box.frameStyle());
    plain_->setLineWrapMode(box.lineWrapMode());
    plain_->setWordWrapMode(box.wordWrapMode());
    plain_->setVerticalScrollBarPolicy(box.verticalScrollBarPolicy());
    plain_->setHorizontalScrollBarPolicy(box.horizontalScrollBarPolicy());
    plain_->setPalette(box.palette());
    plain_->setFont(box.font());
    // As in the window, the focus is elsewhere, so no caret shows.
    auto* focus = new QPushButton(QStringLiteral("focus"), &window_);
    focus->move(0, 0);
    focus->setFocus();
    window_.show();
  }

  QPlainTextEdit& box() { return *plain_; }
  bool Exposed() { return QTest::qWaitForWindowExposed(&window_); }

  void Append(std::string_view text) {
    QString inserted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    inserted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextDocument& document = *plain_->document();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    document.setUndoRedoEnabled(false);
    cursor.insertText(inserted);
    document.setUndoRedoEnabled(true);
    plain_->setTextCursor(cursor);
    plain_->ensureCursorVisible();
  }

 private:
  QWidget window_;
  QPlainTextEdit* plain_;
};

// What the screen shows of a box's text area: the window's pixels as painted
// into its backing store, not a fresh rendering.
QImage Shown(QPlainTextEdit& box) {
  QWidget* viewport = box.viewport();
  QWidget* window = viewport->window();
  const QPoint at = viewport->mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Lets both windows paint what is pending, as the CPU test's event steps do.
void Paint() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct ViewState {
  QString text;
  int caret = 0;
  int anchor = 0;
  int scroll = 0;
  int scroll_maximum = 0;
  int lines = 0;  // lines of the document as laid out

  bool operator==(const ViewState&) const = default;
};

ViewState StateOf(QPlainTextEdit& box) {
  const QTextCursor caret = box.textCursor();
  int lines = 0;
  for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
    lines += block.layout()->lineCount();
  }
  return {box.toPlainText(),
          caret.position(),
          caret.anchor(),
          box.verticalScrollBar()->value(),
          box.verticalScrollBar()->maximum(),
          lines};
}

char* toString(const ViewState& state) {
  return QTest::toString(QStringLiteral("%1 characters, caret %2, anchor %3, scroll %4 of %5, "
                                        "%6 lines")
                             .arg(state.text.size())
                             .arg(state.caret)
                             .arg(state.anchor)
                             .arg(state.scroll)
                             .arg(state.scroll_maximum)
                             .arg(state.lines));
}

}  // namespace

class OutputBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InitWindowServices(); }
  void init() { QVERIFY(fixture::LoadFresh()); }
  void cleanupTestCase() { fixture::DestroyWindows(); }

  // A run as the CPU test writes it, one mark at a time with the window's
  // events handled in between: after every mark the screen shows what the
  // plain box shows. Runs follow each other in the same box.
  void marks_show_as_in_a_plain_box() {
    QFETCH(int, runs);
    QFETCH(int, marks);
    OutputBox* box = Box();
    PlainTwin twin(*box);
    QVERIFY(twin.Exposed());
    int mismatches = 0;
    int first_mismatch = -1;
    bool deferred = false;
    for (int run = 0; run < runs; ++run) {
      Append(kStartLine);
      twin.Append(kStartLine);
      for (int mark = 1; mark <= marks; ++mark) {
        Append("|");
        twin.Append("|");
        deferred = deferred || box->LayoutDeferred();
        Paint();
        if (Shown(*box) != Shown(twin.box())) {
          ++mismatches;
          if (first_mismatch < 0) {
            first_mismatch = mark;
            if (qEnvironmentVariableIsSet("OUTPUT_BOX_DUMP")) {
              Shown(*box).save(QStringLiteral("/tmp/i11/ours.png"));
              Shown(twin.box()).save(QStringLiteral("/tmp/i11/plain.png"));
            }
          }
        }
      }
      if (run + 1 < runs) {
        Append(kResultLine);
        twin.Append(kResultLine);
      }
    }
    QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 marks looked different, first at %2")
                                             .arg(mismatches)
                                             .arg(first_mismatch)));
    // The long line of marks took the fast way.
    QCOMPARE(deferred, marks >= 400);
    // Once appends stop, the box's layout and view are the plain box's.
    QTRY_VERIFY(!box->LayoutDeferred());
    Paint();
    QCOMPARE(StateOf(*box), StateOf(twin.box()));
    QVERIFY(Shown(*box) == Shown(twin.box()));
  }
  void marks_show_as_in_a_plain_box_data() {
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("marks");
    QTest::newRow("a few marks") << 1 << 30;
    QTest::newRow("a page of marks") << 1 << 1600;
    QTest::newRow("a long line after two runs") << 3 << 1300;
  }

  // The text, the caret and the place of the view are there as soon as
  // AppendText returns, without waiting for the layout; the screen shows the
  // mark after the next pass of the event loop (see above).
  void each_mark_is_in_the_box_when_append_returns() {
    OutputBox* box = Box();
    PlainTwin twin(*box);
    Append(kStartLine);
    twin.Append(kStartLine);
    int wrong = 0;
    for (int mark = 1; mark <= 1200; ++mark) {
      Append("|");
      twin.Append("|");
      const QTextCursor caret = box->textCursor();
      const QString text = box->toPlainText();
      if (!text.endsWith(QStringLiteral("\n") + QString(mark, u'|')) ||
          caret.position() != text.size() || caret.hasSelection() ||
          box->verticalScrollBar()->value() != twin.box().verticalScrollBar()->value()) {
        ++wrong;
      }
      if (mark % 50 == 0) Paint();
    }
    QVERIFY(box->LayoutDeferred());
    QCOMPARE(wrong, 0);
    // Copied from the box, the text is the plain box's, character for character.
    box->selectAll();
    box->copy();
    const QString copied = QGuiApplication::clipboard()->text();
    twin.box().selectAll();
    twin.box().copy();
    QCOMPARE(copied, QGuiApplication::clipboard()->text());
    QCOMPARE(copied.count(u'|'), 1200);
  }

  // The user clicks into the box in the middle of a long line of marks,
  // selects and types; the next mark still goes to the very end, drops the
  // selection and brings the end back into view, as in the plain box.
  void typing_and_selecting_during_a_run() {
    OutputBox* box = Box();
    PlainTwin twin(*box);
    QVERIFY(twin.Exposed());
    Append(kStartLine);
    twin.Append(kStartLine);
    for (int mark = 0; mark < 1000; ++mark) {
      Append("|");
      twin.Append("|");
    }
    Paint();
    QVERIFY(box->LayoutDeferred());
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(box), &twin.box()}) {
      edit->activateWindow();
      QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
      QVERIFY(edit->hasFocus() || QTest::qWaitFor([edit] { return edit->hasFocus(); }));
      QTest::keyClick(edit, Qt::Key_Up);
      QTest::keyClicks(edit, "ab");
      QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
      QVERIFY(edit->textCursor().hasSelection());
    }
    QCOMPARE(box->toPlainText(), twin.box().toPlainText());
    QCOMPARE(box->textCursor().position(), twin.box().textCursor().position());
    QCOMPARE(box->textCursor().selectedText(), QStringLiteral("b"));
    Append("|");
    twin.Append("|");
    Paint();
    QCOMPARE(StateOf(*box), StateOf(twin.box()));
    QVERIFY(!box->textCursor().hasSelection());
  }

  // A new width lays the document out again: the box lets go of the marks it
  // was drawing and shows what the plain box shows at that width.
  void a_new_width_during_a_run() {
    OutputBox* box = Box();
    PlainTwin twin(*box);
    QVERIFY(twin.Exposed());
    Append(kStartLine);
    twin.Append(kStartLine);
    for (int mark = 0; mark < 1000; ++mark) {
      Append("|");
      twin.Append("|");
    }
    Paint();
    QVERIFY(box->LayoutDeferred());
    box->resize(box->width() - 37, box->height());
    twin.box().resize(twin.box().width() - 37, twin.box().height());
    for (int mark = 0; mark < 200; ++mark) {
      Append("|");
      twin.Append("|");
      Paint();
    }
    QVERIFY(Shown(*box) == Shown(twin.box()));
    box->SettleLayout();
    QCOMPARE(StateOf(*box), StateOf(twin.box()));
  }
};

QTEST_MAIN(OutputBoxTest)
#include "output_box_test.moc"
