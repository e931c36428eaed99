#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "app/event_loop.h"
#include "app/form_description.h"
#include "app/output_box.h"
#include "app/shell_state.h"

namespace {

// The size the layout was drawn for; used when the platform's default size
// would clip a label's text.
constexpr int kLayoutFontPixels = 12;

template <typename Settings>
const Settings& SettingsOf(const FormItem& item) {
  return std::get<Settings>(item.settings);
}

// The platform's default GUI font, at the layout's size if the default size
// does not fit every label into its box.
QFont UiFont(const FormWindow& form) {
  QFont font = QApplication::font();
  const QFontMetrics metrics(font);
  for (const FormItem& item : form.items) {
    if (item.kind != ItemKind::kLabel) continue;
    const QString& text = SettingsOf<LabelSettings>(item).text;
    if (metrics.horizontalAdvance(text) > item.width || metrics.height() > item.height) {
      font.setPixelSize(kLayoutFontPixels);
      break;
    }
  }
  return font;
}

void SetTextColour(QWidget& widget, QColor colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::Text, colour);
  widget.setPalette(palette);
}

QWidget* CreateLabel(const FormItem& item, QWidget* parent) {
  const LabelSettings& settings = SettingsOf<LabelSettings>(item);
  auto* label = new QLabel(settings.text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFrameShape(settings.border ? QFrame::Box : QFrame::NoFrame);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(settings.word_wrap);
  label->setFocusPolicy(Qt::NoFocus);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  if (settings.filled_background) {
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    label->setAutoFillBackground(true);
  }
  label->setPalette(palette);
  return label;
}

QWidget* CreateEditBox(const FormItem& item, QWidget* parent) {
  const EditBoxSettings& settings = SettingsOf<EditBoxSettings>(item);
  auto* box = new OutputBox(parent);
  box->setPlainText(settings.text);
  box->setFrameStyle(QFrame::StyledPanel | (settings.sunken_border ? QFrame::Sunken : 0));
  box->setReadOnly(settings.read_only);
  box->setFocusPolicy(Qt::StrongFocus);
  // Long lines wrap at the right edge, inside a word if it is longer than a line.
  box->setLineWrapMode(settings.horizontal_scroll ? QPlainTextEdit::NoWrap
                                                  : QPlainTextEdit::WidgetWidth);
  box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  const Qt::ScrollBarPolicy bars =
      settings.scroll_bars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  box->setVerticalScrollBarPolicy(bars);
  box->setHorizontalScrollBarPolicy(bars);
  QPalette palette = box->palette();
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, Qt::white);
    palette.setColor(group, QPalette::Text, Qt::black);
  }
  if (settings.hide_selection_without_focus) {
    // Qt paints the selection of a box without focus in the inactive colours.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  }
  box->setPalette(palette);
  box->moveCursor(QTextCursor::Start);
  return box;
}

QWidget* CreateCheckBox(const FormItem& item, QWidget* parent) {
  const CheckBoxSettings& settings = SettingsOf<CheckBoxSettings>(item);
  auto* box = new QCheckBox(settings.text, parent);
  box->setChecked(settings.checked);
  box->setFocusPolicy(Qt::StrongFocus);
  SetTextColour(*box, Qt::black);
  return box;
}

QWidget* CreatePushButton(const FormItem& item, QWidget* parent) {
  const PushButtonSettings& settings = SettingsOf<PushButtonSettings>(item);
  auto* button = new QPushButton(settings.text, parent);
  button->setDefault(settings.is_default);
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

Qt::WindowFlags WindowFlagsOf(const WindowSettings& settings) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (settings.control_box) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (settings.minimise_box) flags |= Qt::WindowMinimizeButtonHint;
  if (settings.maximise_box) flags |= Qt::WindowMaximizeButtonHint;
  if (settings.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

}  // namespace

MainWindow::MainWindow(FormWindow& form) : form_(form) {
  FormItem& self = form_.items.front();
  const WindowSettings& settings = SettingsOf<WindowSettings>(self);
  setWindowFlags(WindowFlagsOf(settings));
  setWindowTitle(settings.title);
  if (settings.has_icon) setWindowIcon(QApplication::windowIcon());
  setFont(UiFont(form_));
  if (settings.background_is_button_face) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
  }
  setAttribute(Qt::WA_DeleteOnClose);
  setEnabled(!self.disabled);

  // The stored outer size includes the frame, which the window manager adds
  // only after the window is mapped: until then the frame counts as empty.
  outer_size_ = QSize(self.width, self.height);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  if (settings.centred) {
    // Integer division truncates toward zero: a screen smaller than the
    // window gives a negative position.
    outer_position_ = QPoint(screen.x() + (screen.width() - self.width) / 2,
                             screen.y() + (screen.height() - self.height) / 2);
  } else {
    outer_position_ = QPoint(self.left, self.top);
  }
  setFixedSize(outer_size_);
  move(outer_position_);

  // Controls are created from the last item to the first, then stacked in
  // item order with item 1 on top.
  for (size_t i = form_.items.size() - 1; i >= 1; --i) {
    FormItem& item = form_.items[i];
    QWidget* control = CreateControl(item);
    control->setGeometry(item.left, item.top, item.width, item.height);
    control->setEnabled(!item.disabled);
    control->setHidden(!item.visible);
    item.live = control;
    for (const EventBinding& binding : item.event_bindings) {
      if (item.kind == ItemKind::kPushButton && binding.event == kClickEvent &&
          binding.routine != nullptr) {
        const EventHandler handler = binding.routine;
        connect(static_cast<QPushButton*>(control), &QPushButton::clicked, this,
                [handler] { RunEventHandler(handler); });
      }
    }
  }
  for (size_t i = form_.items.size() - 1; i >= 1; --i) form_.items[i].live->raise();
  self.live = this;

  // One place sees every key press of this window before the focused control.
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() { Detach(); }

QWidget* MainWindow::CreateControl(FormItem& item) {
  switch (item.kind) {
    case ItemKind::kLabel:
      return CreateLabel(item, this);
    case ItemKind::kEditBox:
      return CreateEditBox(item, this);
    case ItemKind::kCheckBox:
      return CreateCheckBox(item, this);
    case ItemKind::kPushButton:
    case ItemKind::kWindow:
      break;
  }
  return CreatePushButton(item, this);
}

void MainWindow::ShowCentred() {
  if (QWidget* first = FocusTarget(true)) first->setFocus(Qt::ActiveWindowFocusReason);
  show();
  raise();
  activateWindow();
  FitOuterFrame();
}

void MainWindow::SetControlDisabled(QWidget* control, bool disabled) {
  // Qt moves the focus off a control that is disabled through
  // focusNextPrevChild(); refusing that move keeps the focus where it is.
  keep_focus_ = true;
  control->setEnabled(!disabled);
  keep_focus_ = false;
}

// On activation Qt gives the focus back to the control that had it, but not
// to a disabled one: that one gets it here, before Qt looks, so that it still
// has the focus when it is enabled again.
void MainWindow::GiveFocusBackToDisabledControl() {
  QWidget* remembered = focusWidget();
  if (remembered == nullptr || remembered->isEnabled() || ItemIndexOf(remembered) < 0) return;
  keep_focus_ = true;
  remembered->setEnabled(true);
  remembered->setFocus(Qt::ActiveWindowFocusReason);
  remembered->setEnabled(false);
  keep_focus_ = false;
}

bool MainWindow::focusNextPrevChild(bool next) {
  if (keep_focus_) return true;
  if (QWidget* target = FocusTarget(next)) {
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }
  return true;
}

// A focus candidate exists, is visible and enabled, has a tab stop and is
// not a label. Candidates are ordered by tab order, lowest first; among equal
// numbers the later item comes first.
std::vector<FormItem*> MainWindow::FocusCandidates() const {
  std::vector<FormItem*> candidates;
  for (size_t i = form_.items.size() - 1; i >= 1; --i) {
    FormItem& item = form_.items[i];
    const QWidget* live = item.live;
    if (live != nullptr && !live->isHidden() && live->isEnabled() && item.tab_stop &&
        item.kind != ItemKind::kLabel) {
      candidates.push_back(&item);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const FormItem* a, const FormItem* b) {
    return a->tab_order < b->tab_order;
  });
  return candidates;
}

int MainWindow::ItemIndexOf(const QWidget* widget) const {
  for (; widget != nullptr && widget != this; widget = widget->parentWidget()) {
    for (size_t i = 1; i < form_.items.size(); ++i) {
      if (form_.items[i].live == widget) return static_cast<int>(i);
    }
  }
  return -1;
}

QWidget* MainWindow::FocusTarget(bool next) const {
  const std::vector<FormItem*> candidates = FocusCandidates();
  if (candidates.empty()) return nullptr;
  const int count = static_cast<int>(candidates.size());
  const int focused = ItemIndexOf(focusWidget());
  const auto at = [&](int position) { return candidates[(position + count) % count]->live.data(); };
  for (int i = 0; i < count; ++i) {
    if (focused > 0 && candidates[i] == &form_.items[focused]) return at(next ? i + 1 : i - 1);
  }
  // The focused control is no candidate: Tab goes to the first candidate whose
  // item number is at most its own, Shift+Tab to the one before that.
  for (int i = 0; i < count; ++i) {
    if (candidates[i] - form_.items.data() <= focused) return at(next ? i : i - 1);
  }
  return next ? at(0) : at(count - 1);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  // Alt+F4 is the system's, like the close box: it closes the window even
  // where no window manager handles it.
  if (type == QEvent::KeyPress && key.key() == Qt::Key_F4 && key.modifiers() == Qt::AltModifier) {
    close();
    return true;
  }
  // Keys that reach a disabled control get no handling and go no further.
  if (!widget->isEnabled()) return true;
  return type == QEvent::KeyPress && HandleKeyPress(key);
}

// The window's keyboard rules, applied before the focused control sees the key.
// Returns whether the key goes no further.
bool MainWindow::HandleKeyPress(const QKeyEvent& key) {
  const WindowSettings& settings = SettingsOf<WindowSettings>(form_.items.front());
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
      focusNextPrevChild(key.key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // An editable multi-line box claims Enter for a line break; otherwise
      // Enter would click a default button, and there is none.
      const int focused = ItemIndexOf(focusWidget());
      if (focused > 0 && form_.items[focused].kind == ItemKind::kEditBox) {
        const EditBoxSettings& box = SettingsOf<EditBoxSettings>(form_.items[focused]);
        if (box.multi_line && box.enter_inserts_line_break && !box.read_only) return false;
      }
      if (settings.enter_moves_focus) focusNextPrevChild(true);
      return true;
    }
    case Qt::Key_Escape:
      if (!settings.esc_closes) return false;
      close();
      return true;
    case Qt::Key_F1:
      return true;  // no help file
    default:
      return false;
  }
}

bool MainWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
      FitOuterFrame();
      break;
    case QEvent::WindowActivate:
      FitOuterFrame();
      GiveFocusBackToDisabledControl();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

// Sizes the client area so that the outer size, with the frame the window
// manager gives, is the stored one, and puts the frame at the stored place.
// The frame is known only after the window is mapped and may change later,
// so this runs again whenever the window moves or is shown.
void MainWindow::FitOuterFrame() {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
  if (margins == applied_margins_) return;
  applied_margins_ = margins;
  setFixedSize(outer_size_.shrunkBy(margins));
  move(outer_position_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The close query has no handler, so the close always goes ahead. The window
  // is deleted once control is back in the loop; its items let go of it now.
  event->accept();
  Detach();
}

void MainWindow::Detach() {
  if (detached_) return;
  detached_ = true;
  for (FormItem& item : form_.items) item.live = nullptr;
  ShellState& shell = Shell();
  if (!AnyWindowExists() && shell.loop_started && !shell.ending) PostQuitRequest(0);
}
