// The window services on the loaded MainWindow: reading and writing control
// properties, and appending text to the output box.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "app/launcher.h"
#include "app/window_services.h"
#include "shell_fixture.h"

namespace {

// Joins the two 32-bit halves into one 64-bit value and reads it as signed, so a left of -5 stored
// as high 0xFFFFFFFF and low 0xFFFFFFFB comes back as -5.
int64_t Read(ControlNumber control, PropertyNumber property) {
  const PropertyValue value = GetControlProperty(form::MainWindow, control, property, -1);
  return static_cast<int64_t>((uint64_t{value.high} << 32) | value.low);
}

// Splits a 32-bit value into two halves and fills the high half with ones for a negative value, so
// Read returns the same signed number that was written.
void Write(ControlNumber control, PropertyNumber property, int32_t value) {
  const auto low = static_cast<uint32_t>(value);
  SetControlProperty(form::MainWindow, control, property, -1, low, value < 0 ? ~0u : 0u);
}

// Appends text as a list holding a single piece.
void Append(std::string_view text) { AppendText(form::MainWindow, form::编辑框1, {text}); }

// The live output box, or nullptr once the item's live pointer is gone.
QPlainTextEdit* Box() { return fixture::Control<QPlainTextEdit>(form::编辑框1); }

// Counts calls of the CPU test routine, which initTestCase points here, so a click on 按钮1 shows up
// as a count.
int g_clicks = 0;
void CountClick() { ++g_clicks; }

}  // namespace

class WindowServicesTest : public QObject {
  Q_OBJECT

 private slots:
  // Installs the services once, and routes the CPU test routine to CountClick so clicks on the
  // button can be counted.
  void initTestCase() {
    InitWindowServices();
    SetCpuTestRoutine(&CountClick);
  }
  // Each test starts with zero clicks and a freshly loaded window, so writes made by one test
  // never carry into the next.
  void init() {
    g_clicks = 0;
    QVERIFY(fixture::LoadFresh());
  }
  // Windows go first, then the routine is cleared, so no live button can still reach CountClick.
  void cleanupTestCase() {
    fixture::DestroyWindows();
    SetCpuTestRoutine(nullptr);
  }

  void common_properties_read_the_live_controls() {
    QFETCH(uint, control);
    QFETCH(QRect, place);
    QCOMPARE(Read(control, kPropertyLeft), place.x());
    QCOMPARE(Read(control, kPropertyTop), place.y());
    QCOMPARE(Read(control, kPropertyWidth), place.width());
    QCOMPARE(Read(control, kPropertyHeight), place.height());
    // Tag 0, visible 1 and mouse pointer 0 hold for every row; only the place and the disabled
    // flag differ.
    QCOMPARE(Read(control, kPropertyTag), 0);
    QCOMPARE(Read(control, kPropertyVisible), 1);
    QTEST(Read(control, kPropertyDisabled), "disabled");
    QCOMPARE(Read(control, kPropertyMousePointer), 0);
  }
  void common_properties_read_the_live_controls_data() {
    QTest::addColumn<uint>("control");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int64_t>("disabled");
    // Places as laid out in the program's own form template; 硬盘测试选择框 is the one row that starts
    // disabled.
    QTest::newRow("标签1") << uint{form::标签1} << QRect(184, 16, 160, 24) << int64_t{0};
    QTest::newRow("编辑框1") << uint{form::编辑框1} << QRect(112, 48, 328, 312) << int64_t{0};
    QTest::newRow("cpu测试选择框")
        << uint{form::cpu测试选择框} << QRect(14, 56, 96, 24) << int64_t{0};
    QTest::newRow("硬盘测试选择框")
        << uint{form::硬盘测试选择框} << QRect(13, 93, 107, 24) << int64_t{1};
    QTest::newRow("按钮1") << uint{form::按钮1} << QRect(464, 48, 56, 24) << int64_t{0};
  }

  void checked_state_reads_the_live_box_and_is_stored() {
    // The template starts with the CPU box checked and the disk box clear.
    QCOMPARE(Read(form::cpu测试选择框, kPropertyChecked), 1);
    QCOMPARE(Read(form::硬盘测试选择框, kPropertyChecked), 0);
    auto* cpu = fixture::Control<QCheckBox>(form::cpu测试选择框);
    QTest::mouseClick(cpu, Qt::LeftButton);
    QVERIFY(!cpu->isChecked());
    // The click changed only the live box; the stored setting still says checked until the
    // property is read.
    QVERIFY(std::get<CheckBoxSettings>(fixture::Item(form::cpu测试选择框).settings).checked);
    // Reading the property takes the live state, and the next line shows it was copied into the
    // stored settings.
    QCOMPARE(Read(form::cpu测试选择框, kPropertyChecked), 0);
    QVERIFY(!std::get<CheckBoxSettings>(fixture::Item(form::cpu测试选择框).settings).checked);
    // Writing goes the other way and checks the live box again.
    Write(form::cpu测试选择框, kPropertyChecked, 1);
    QVERIFY(cpu->isChecked());
  }

  void disabled_state_is_written_to_item_and_control() {
    auto* button = fixture::Control<QPushButton>(form::按钮1);
    Write(form::按钮1, kPropertyDisabled, 1);
    QVERIFY(!button->isEnabled());
    QVERIFY(fixture::Item(form::按钮1).disabled);
    QCOMPARE(Read(form::按钮1, kPropertyDisabled), 1);
    QTest::mouseClick(button, Qt::LeftButton);  // a disabled button raises no click
    QCOMPARE(g_clicks, 0);
    Write(form::按钮1, kPropertyDisabled, 0);
    QVERIFY(button->isEnabled());
    QVERIFY(!fixture::Item(form::按钮1).disabled);
    // Enabled again, the same click reaches the routine exactly once.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(g_clicks, 1);
  }

  void place_and_visibility_are_written_to_item_and_control() {
    QWidget* label = fixture::Control(form::标签1);
    // A negative left passes through the sign-filled high half and reads back as -5.
    Write(form::标签1, kPropertyLeft, -5);
    Write(form::标签1, kPropertyTop, 7);
    Write(form::标签1, kPropertyWidth, 100);
    Write(form::标签1, kPropertyHeight, 20);
    QCOMPARE(label->geometry(), QRect(-5, 7, 100, 20));
    const FormItem& item = fixture::Item(form::标签1);
    // The stored item holds the same place as the widget, so it stays right after the window is
    // gone.
    QCOMPARE(QRect(item.left, item.top, item.width, item.height), QRect(-5, 7, 100, 20));
    QCOMPARE(Read(form::标签1, kPropertyLeft), -5);
    Write(form::标签1, kPropertyVisible, 0);
    QVERIFY(label->isHidden());
    QVERIFY(!item.visible);
    QCOMPARE(Read(form::标签1, kPropertyVisible), 0);
    // The mouse pointer value is kept and read back as written.
    Write(form::标签1, kPropertyMousePointer, 3);
    QCOMPARE(Read(form::标签1, kPropertyMousePointer), 3);
  }

  void after_the_window_is_gone_common_properties_use_the_item() {
    Write(form::按钮1, kPropertyDisabled, 1);
    // Closing drops the window, leaving the item's live pointer null; from here every read and
    // write uses the stored item only.
    fixture::Window()->close();
    QVERIFY(fixture::Item(form::按钮1).live.isNull());
    QCOMPARE(Read(form::按钮1, kPropertyDisabled), 1);
    Write(form::按钮1, kPropertyDisabled, 0);  // no failure: only the item changes
    QVERIFY(!fixture::Item(form::按钮1).disabled);
    QCOMPARE(Read(form::按钮1, kPropertyDisabled), 0);
    // These values come from the form description: the disk box disabled, width 328 and a visible
    // CPU box, as in the data rows above.
    QCOMPARE(Read(form::硬盘测试选择框, kPropertyDisabled), 1);
    QCOMPARE(Read(form::编辑框1, kPropertyWidth), 328);
    QCOMPARE(Read(form::cpu测试选择框, kPropertyVisible), 1);
  }

  void append_goes_to_the_very_end() {
    QPlainTextEdit* box = Box();
    // Two appends, the second with three pieces, joined with no separator between them.
    Append("单核");
    AppendText(form::MainWindow, form::编辑框1, {"a", "b", "c"});
    QCOMPARE(box->toPlainText(), QStringLiteral("单核abc"));
    const QTextCursor caret = box->textCursor();
    // characterCount includes the document's closing paragraph separator, so the last position the
    // caret can take is one less.
    QCOMPARE(caret.position(), box->document()->characterCount() - 1);
    QVERIFY(!caret.hasSelection());
  }

  void append_drops_the_selection_and_keeps_what_the_user_typed() {
    QPlainTextEdit* box = Box();
    Append("|||");
    box->setFocus();
    // Home puts the caret at the start, typing gives "x|||" with the caret at 1, and Shift+Right
    // selects the first bar.
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClicks(box, "x");
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(box->textCursor().hasSelection());
    // The append still goes to the very end and clears the selection, giving "x||||" with the
    // caret at 5.
    Append("|");
    QCOMPARE(box->toPlainText(), QStringLiteral("x||||"));
    QVERIFY(!box->textCursor().hasSelection());
    QCOMPARE(box->textCursor().position(), 5);
  }

  void crlf_is_a_line_break() {
    QPlainTextEdit* box = Box();
    // CR LF counts as one break, not two, and the trailing break opens the block that "third" then
    // fills, so there are three blocks and no stray CR.
    Append("first\r\nsecond\r\n");
    Append("third");
    QCOMPARE(box->document()->blockCount(), 3);
    QCOMPARE(box->document()->findBlockByNumber(0).text(), QStringLiteral("first"));
    QCOMPARE(box->document()->findBlockByNumber(1).text(), QStringLiteral("second"));
    QCOMPARE(box->document()->findBlockByNumber(2).text(), QStringLiteral("third"));
  }

  void an_append_cannot_be_undone() {
    QPlainTextEdit* box = Box();
    Append("result");
    // The append leaves nothing on the undo stack, so Ctrl+Z cannot take the result away.
    QVERIFY(!box->document()->isUndoAvailable());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("result"));
  }

  void a_long_line_wraps_and_the_end_stays_in_view() {
    QPlainTextEdit* box = Box();
    // 2000 bars with no break form one long block.
    for (int round = 0; round < 2000; ++round) Append("|");
    // Lets pending events run so that layout and scroll bars are updated before the checks.
    QTest::qWait(0);
    const QTextBlock block = box->document()->firstBlock();
    QVERIFY(block.layout()->lineCount() > 1);  // wraps at the right edge
    QScrollBar* bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    // A horizontal range of zero means the text wraps instead of scrolling sideways.
    QCOMPARE(box->horizontalScrollBar()->maximum(), 0);
  }
};

// Builds main with a QApplication; the moc include supplies the meta-object code for the Q_OBJECT
// class declared in this file.
QTEST_MAIN(WindowServicesTest)
#include "window_services_test.moc"
