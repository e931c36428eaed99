// MainWindow as built from its form description: place, look and states of
// the controls, the focus rules and the keyboard handling.
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWindow>

#include "app/launcher.h"
#include "app/window_services.h"
#include "shell_fixture.h"

namespace {

// Counts how often the routine installed as the CPU test ran; init resets it, so each test starts
// at zero and any click that reaches the start button's handler shows up as one more.
int g_clicks = 0;
// Set on every run of CountClick: true only if, while the routine ran, 按钮1 was disabled yet still
// held the application's focus.
bool g_button_disabled_and_focused = false;
void CountClick() {
  ++g_clicks;
  QWidget* button = fixture::Control(form::按钮1);
  g_button_disabled_and_focused = !button->isEnabled() && QApplication::focusWidget() == button;
}

QWidget* Focused() { return QApplication::focusWidget(); }

// Sends the key to the focused widget, or to the window itself when no widget has focus, so key
// tests still deliver the key after focus is lost.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = Focused() != nullptr ? Focused() : fixture::Window();
  QTest::keyClick(target, key, modifiers);
}

// True only when the fixture holds no window and the guarded pointer kept for 编辑框1 has gone null,
// so the widget was deleted and not merely hidden.
bool WindowGone() {
  return fixture::Window() == nullptr && fixture::Item(form::编辑框1).live.isNull();
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitWindowServices();
    // Installed once for the whole run; cleanupTestCase clears it only after the windows are
    // destroyed.
    SetCpuTestRoutine(&CountClick);
  }
  void init() {
    g_clicks = 0;
    g_button_disabled_and_focused = false;
    // Every test gets a newly built window, so focus, check and disabled states changed by one
    // test never reach the next.
    QVERIFY(fixture::LoadFresh());
  }
  void cleanupTestCase() {
    fixture::DestroyWindows();
    SetCpuTestRoutine(nullptr);
  }

  void window_is_centred_with_its_outer_size_and_fixed() {
    MainWindow* window = fixture::Window();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Compares the outer frame, title bar included. On a 1920x1080 screen it expects x = (1920 -
    // 553) / 2 = 683 after integer division, y = (1080 - 426) / 2 = 327, size 553x426.
    const QRect expected((screen.width() - 553) / 2, (screen.height() - 426) / 2, 553, 426);
    QCOMPARE(window->frameGeometry(), expected);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->windowTitle(), QStringLiteral("硬件速度测试 Zorvandi"));
    QVERIFY(!window->windowIcon().isNull());
    QVERIFY(!window->windowIcon().pixmap(32, 32).isNull());
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QCOMPARE(window->windowType(), Qt::Window);
    // The window's background uses the button colour and is actually filled, because
    // autoFillBackground is on.
    QCOMPARE(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
    QVERIFY(window->autoFillBackground());
  }

  void controls_have_their_places_texts_and_states() {
    // Each data row names one control by its item number; each QTEST compares a value against the
    // column of that name in the current row.
    QFETCH(uint, number);
    QWidget* control = fixture::Control(number);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), fixture::Window());
    QTEST(control->geometry(), "place");
    QTEST(QString::fromLatin1(control->metaObject()->className()), "class_name");
    // The label, check boxes and button have a "text" property; the edit box has none, so its
    // plainText is read instead.
    QTEST(control->property("text").isValid() ? control->property("text").toString()
                                              : control->property("plainText").toString(),
          "text");
    QTEST(control->isEnabled(), "enabled");
    QVERIFY(control->isVisible());
    const auto* box = qobject_cast<QCheckBox*>(control);
    // -1 marks a control that is no check box, so rows for other controls compare -1 with -1.
    QTEST(box != nullptr ? int{box->isChecked()} : -1, "checked");
  }
  void controls_have_their_places_texts_and_states_data() {
    QTest::addColumn<uint>("number");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("class_name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("checked");  // -1: no check box
    QTest::newRow("标签1") << uint{form::标签1} << QRect(184, 16, 160, 24) << "QLabel"
                           << "测试前请尽量关闭所有程序。" << true << -1;
    // metaObject reports the most derived class, so the edit box must be an OutputBox, not a bare
    // QPlainTextEdit.
    QTest::newRow("编辑框1") << uint{form::编辑框1} << QRect(112, 48, 328, 312) << "OutputBox"
                             << "" << true << -1;
    QTest::newRow("cpu测试选择框")
        << uint{form::cpu测试选择框} << QRect(14, 56, 96, 24) << "QCheckBox"
        << "CPU速度测试" << true << 1;
    // At start the disk box is disabled and unticked, while the cpu box is enabled and ticked.
    QTest::newRow("硬盘测试选择框")
        << uint{form::硬盘测试选择框} << QRect(13, 93, 107, 24) << "QCheckBox"
        << "硬盘速度测试" << false << 0;
    QTest::newRow("按钮1") << uint{form::按钮1} << QRect(464, 48, 56, 24) << "QPushButton"
                           << "开始测试" << true << -1;
  }

  void label_is_one_line_on_a_filled_background() {
    auto* label = fixture::Control<QLabel>(form::标签1);
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->palette().color(QPalette::Window), label->palette().color(QPalette::Button));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(label->frameShape(), QFrame::NoFrame);
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
  }

  void edit_box_is_sunken_black_on_white_wrapping_without_scroll_bars() {
    auto* box = fixture::Control<QPlainTextEdit>(form::编辑框1);
    QCOMPARE(box->frameShadow(), QFrame::Sunken);
    QVERIFY(box->frameWidth() > 0);
    QCOMPARE(box->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(box->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QVERIFY(!box->isReadOnly());
    QVERIFY(box->toPlainText().isEmpty());
    QCOMPARE(box->textCursor().position(), 0);
  }

  void start_button_is_no_default_button() {
    auto* button = fixture::Control<QPushButton>(form::按钮1);
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
  }

  void controls_are_stacked_in_item_order() {
    // The later a child in the list, the higher it lies: 标签1 on top.
    const QObjectList children = fixture::Window()->children();
    // Starting at the list size lets the first control sit anywhere. Each later control must lie
    // strictly before the one checked just before it: if 标签1 is at index 4, 编辑框1 must lie in 0..3.
    qsizetype previous = children.size();
    for (const ControlNumber number :
         {form::标签1, form::编辑框1, form::cpu测试选择框, form::硬盘测试选择框, form::按钮1}) {
      const qsizetype position = children.indexOf(fixture::Control(number));
      QVERIFY(position >= 0 && position < previous);
      previous = position;
    }
    // In the 8-pixel strip where they overlap, the edit box lies above.
    QWidget* top = fixture::Window()->childAt(115, 100);
    // The edit box spans x 112..439 and the disk box x 13..119, so they share x 112..119 over y
    // 93..116. childAt returns the deepest child, which may be the edit box's viewport, hence the
    // parentWidget check.
    QVERIFY(top != nullptr);
    QVERIFY(top == fixture::Control(form::编辑框1) ||
            top->parentWidget() == fixture::Control(form::编辑框1));
  }

  void texts_fit_their_controls_in_the_default_family() {
    const QFont font = fixture::Window()->font();
    // The window must use the application's default family, and every control checked below must
    // have exactly that font.
    QCOMPARE(font.family(), QApplication::font().family());
    for (const ControlNumber number :
         {form::标签1, form::cpu测试选择框, form::硬盘测试选择框, form::按钮1}) {
      QWidget* control = fixture::Control(number);
      QCOMPARE(control->font(), font);
      const QFontMetrics metrics(control->font());
      QString text;
      // Room starts at the control's width and loses whatever the style draws beside the text.
      int room = control->width();
      if (auto* label = qobject_cast<QLabel*>(control)) {
        text = label->text();
      } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        text = box->text();
        const QStyle* style = box->style();
        // For a check box, the indicator and the gap between indicator and label take room from
        // the text.
        room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
      } else {
        text = static_cast<QPushButton*>(control)->text();
        // For the button, the style's frame width is taken off both sides.
        room -= 2 * control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
      }
      QVERIFY2(metrics.horizontalAdvance(text) <= room, qPrintable(text));
      QVERIFY2(metrics.height() <= control->height(), qPrintable(text));
      // Every character is drawn from a font that has it.
      for (const QChar character : text) QVERIFY(metrics.inFont(character));
    }
  }

  void focus_starts_on_the_start_button() { QCOMPARE(Focused(), fixture::Control(form::按钮1)); }

  void tab_cycles_through_the_candidates() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Lists the focus expected after each successive press, starting from 按钮1 where loading puts
    // it.
    QFETCH(QList<uint>, cycle);
    for (const uint expected : cycle) {
      Press(static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
      QCOMPARE(Focused(), fixture::Control(expected));
    }
  }
  void tab_cycles_through_the_candidates_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<uint>>("cycle");
    // Four entries over three stops end where they began, so the cycle must wrap. The label and
    // the disabled disk box are never visited.
    const QList<uint> forward{form::cpu测试选择框, form::编辑框1, form::按钮1, form::cpu测试选择框};
    const QList<uint> backward{form::编辑框1, form::cpu测试选择框, form::按钮1, form::编辑框1};
    QTest::newRow("Tab") << int{Qt::Key_Tab} << 0 << forward;
    QTest::newRow("Shift+Tab") << int{Qt::Key_Tab} << int{Qt::ShiftModifier} << backward;
    // Backtab arrives with Shift held, as from a real keyboard, and must move like Shift+Tab.
    QTest::newRow("Backtab") << int{Qt::Key_Backtab} << int{Qt::ShiftModifier} << backward;
  }

  void tab_from_a_control_that_is_no_candidate() {
    // With cpu测试选择框 out of the tab order, the candidates are 按钮1 and
    // 编辑框1; Tab from the cpu box goes to the first candidate whose item
    // number is at most its own (编辑框1), Shift+Tab to the one before that.
    FormDescription description = MainFormTemplate();
    // tab_stop is cleared in the description before loading, so the cpu box is built outside the
    // tab order yet can still take focus through setFocus.
    FindControl(description[0], form::cpu测试选择框)->tab_stop = false;
    QVERIFY(fixture::LoadFresh(std::move(description)));
    fixture::Control(form::cpu测试选择框)->setFocus();
    Press(Qt::Key_Tab);
    QCOMPARE(Focused(), fixture::Control(form::编辑框1));
    fixture::Control(form::cpu测试选择框)->setFocus();
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), fixture::Control(form::按钮1));
    // From the label (item 1) no candidate qualifies: first, or last.
    fixture::Control(form::标签1)->setFocus();
    Press(Qt::Key_Tab);
    QCOMPARE(Focused(), fixture::Control(form::按钮1));
    fixture::Control(form::标签1)->setFocus();
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Focused(), fixture::Control(form::编辑框1));
  }

  void an_enabled_disk_box_joins_the_cycle_in_item_order() {
    // Passing 0 enables the disk box, as 1 disables 按钮1 in the later tests, so it becomes a Tab
    // candidate.
    SetControlProperty(form::MainWindow, form::硬盘测试选择框, kPropertyDisabled, -1, 0, 0);
    QList<QWidget*> visited;
    // From 按钮1, four presses visit each of the four candidates once and end back on 按钮1.
    for (int i = 0; i < 4; ++i) {
      Press(Qt::Key_Tab);
      visited.append(Focused());
    }
    QCOMPARE(visited,
             (QList<QWidget*>{fixture::Control(form::硬盘测试选择框),
                              fixture::Control(form::cpu测试选择框),
                              fixture::Control(form::编辑框1), fixture::Control(form::按钮1)}));
  }

  void edit_box_does_not_claim_tab() {
    auto* box = fixture::Control<QPlainTextEdit>(form::编辑框1);
    box->setFocus();
    // Tab moves on instead of inserting a tab character; the empty text afterwards proves nothing
    // was typed.
    Press(Qt::Key_Tab);
    QCOMPARE(Focused(), fixture::Control(form::按钮1));
    QVERIFY(box->toPlainText().isEmpty());
  }

  void enter_breaks_a_line_in_the_edit_box_and_does_nothing_elsewhere() {
    auto* box = fixture::Control<QPlainTextEdit>(form::编辑框1);
    auto* cpu = fixture::Control<QCheckBox>(form::cpu测试选择框);
    // Neither Return on the button nor keypad Enter on the cpu box may act: the routine does not
    // run and the box stays ticked.
    Press(Qt::Key_Return);  // on 按钮1
    cpu->setFocus();
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(g_clicks, 0);
    QVERIFY(cpu->isChecked());
    QCOMPARE(Focused(), cpu);
    box->setFocus();
    QTest::keyClicks(box, "ab");
    // Inside the edit box, Return starts a new block, which toPlainText reports as "\n".
    Press(Qt::Key_Return);
    QTest::keyClicks(box, "c");
    QCOMPARE(box->toPlainText(), QStringLiteral("ab\nc"));
    QCOMPARE(Focused(), box);
    QVERIFY(fixture::Window() != nullptr);
  }

  void f1_does_nothing() {
    Press(Qt::Key_F1);
    QCOMPARE(Focused(), fixture::Control(form::按钮1));
    QCOMPARE(g_clicks, 0);
    QVERIFY(fixture::Window() != nullptr);
  }

  void space_clicks_the_button_and_toggles_the_box() {
    Press(Qt::Key_Space);
    QCOMPARE(g_clicks, 1);
    // The routine saw the button disabled but still focused, so the launcher disables it without
    // moving the focus.
    QVERIFY(g_button_disabled_and_focused);
    QVERIFY(fixture::Control(form::按钮1)->isEnabled());  // enabled again after the test
    QCOMPARE(Focused(), fixture::Control(form::按钮1));
    // Tab from 按钮1 reaches the cpu box first, so the next Space unticks it from its ticked start
    // and the one after ticks it again.
    Press(Qt::Key_Tab);
    Press(Qt::Key_Space);
    QVERIFY(!fixture::Control<QCheckBox>(form::cpu测试选择框)->isChecked());
    Press(Qt::Key_Space);
    QVERIFY(fixture::Control<QCheckBox>(form::cpu测试选择框)->isChecked());
  }

  void closing_keys_close_the_window() {
    QFETCH(uint, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // A focus of 0 leaves the focus where loading put it, on 按钮1.
    if (focus != 0) fixture::Control(focus)->setFocus();
    Press(static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    // WindowGone needs the window deleted, so Esc and Alt+F4 must close and destroy it whichever
    // control has the focus.
    QVERIFY(WindowGone());
  }
  void closing_keys_close_the_window_data() {
    QTest::addColumn<uint>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Esc on 按钮1") << 0u << int{Qt::Key_Escape} << 0;
    QTest::newRow("Esc in 编辑框1") << uint{form::编辑框1} << int{Qt::Key_Escape} << 0;
    QTest::newRow("Esc on cpu box") << uint{form::cpu测试选择框} << int{Qt::Key_Escape} << 0;
    QTest::newRow("Alt+F4") << 0u << int{Qt::Key_F4} << int{Qt::AltModifier};
    QTest::newRow("Alt+F4 in 编辑框1")
        << uint{form::编辑框1} << int{Qt::Key_F4} << int{Qt::AltModifier};
  }

  void a_disabled_focused_control_keeps_the_focus_and_gets_no_keys() {
    QWidget* button = fixture::Control(form::按钮1);
    // Disabling the focused button must not move the focus away from it.
    SetControlProperty(form::MainWindow, form::按钮1, kPropertyDisabled, -1, 1, 0);
    QVERIFY(!button->isEnabled());
    QCOMPARE(Focused(), button);
    // While the focused control is disabled, none of these keys may move the focus, close the
    // window or click the button.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape, Qt::Key_Space,
                              Qt::Key_Return, Qt::Key_F1}) {
      Press(key);
      QCOMPARE(Focused(), button);
    }
    QVERIFY(fixture::Window() != nullptr);
    QCOMPARE(g_clicks, 0);
    // Once the button is enabled again it still has the focus, and a single Space clicks it
    // exactly once.
    SetControlProperty(form::MainWindow, form::按钮1, kPropertyDisabled, -1, 0, 0);
    QCOMPARE(Focused(), button);
    Press(Qt::Key_Space);
    QCOMPARE(g_clicks, 1);
  }

  void the_close_box_works_while_the_focused_control_is_disabled() {
    SetControlProperty(form::MainWindow, form::按钮1, kPropertyDisabled, -1, 1, 0);
    // The window manager's close request arrives at the window itself.
    QCloseEvent close;
    // Sent to the QWindow behind the widget rather than to the widget, so the close request takes
    // the path a system close takes.
    QApplication::sendEvent(fixture::Window()->windowHandle(), &close);
    QVERIFY(WindowGone());
  }

  void reactivation_gives_the_focus_back() {
    QWidget* cpu = fixture::Control(form::cpu测试选择框);
    cpu->setFocus();
    // A second top-level window takes the activation, so the main window loses its focus widget
    // for a while.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(Focused() != cpu);
    // Loading puts the focus on 按钮1, yet the remembered cpu box must get it back.
    LoadWindow(form::MainWindow);  // brings the loaded window to the front
    QVERIFY(QTest::qWaitForWindowActive(fixture::Window()));
    QCOMPARE(Focused(), cpu);
  }

  void reactivation_gives_the_focus_back_to_a_disabled_control() {
    QWidget* button = fixture::Control(form::按钮1);
    SetControlProperty(form::MainWindow, form::按钮1, kPropertyDisabled, -1, 1, 0);
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Here the window comes back while 按钮1 is disabled; once it is enabled again, the focus must
    // still be on it, so the disabled control was remembered rather than skipped.
    fixture::Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture::Window()));
    SetControlProperty(form::MainWindow, form::按钮1, kPropertyDisabled, -1, 0, 0);
    QCOMPARE(Focused(), button);
  }
};

// QTEST_MAIN creates the application object and runs each private slot as a test; the moc include
// supplies the Q_OBJECT code for a class defined in this source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
