// The form description: the data from which the program's windows are built.
// For each window an ordered list of items, the window itself first, then its
// controls. It is built once at start-up and lives until the program ends;
// while a window is on screen, its items point at the live widgets.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

class QWidget;

enum class ItemKind { kWindow, kLabel, kEditBox, kCheckBox, kPushButton };

// The routine bound to an event. Handlers take no arguments and return nothing.
using EventHandler = void (*)();

// The event number of a push button's click.
constexpr int32_t kClickEvent = 0;

struct EventBinding {
  int32_t event = 0;
  QString handler;                 // the routine's name
  EventHandler routine = nullptr;  // bound at start-up; none if no routine has that name
};

// What MainWindow reads when it builds the window or handles a key. What is
// the same for every window of the program is built into MainWindow rather
// than stored: a fixed frame with a title bar, movable, shown in the taskbar,
// no help on F1 and no moving by dragging the client area.
struct WindowSettings {
  QString title;
  bool control_box = true;  // system menu and close box
  bool minimise_box = false;
  bool maximise_box = false;
  bool centred = true;  // the stored left and top are not used
  bool always_on_top = false;
  bool background_is_button_face = true;
  bool esc_closes = true;
  bool enter_moves_focus = false;
  bool has_icon = true;  // the application's icon
};

struct LabelSettings {
  QString text;
  bool border = false;
  bool filled_background = true;  // the system colour of button faces
  bool word_wrap = false;
};

struct EditBoxSettings {
  QString text;
  bool sunken_border = true;
  bool multi_line = true;
  bool enter_inserts_line_break = true;
  bool horizontal_scroll = false;  // long lines wrap at the right edge
  bool scroll_bars = false;
  bool read_only = false;
  bool hide_selection_without_focus = true;
};

struct CheckBoxSettings {
  QString text;
  bool checked = false;
};

struct PushButtonSettings {
  QString text;
  bool is_default = false;
};

using KindSettings = std::variant<WindowSettings, LabelSettings, EditBoxSettings, CheckBoxSettings,
                                  PushButtonSettings>;

struct FormItem {
  ItemKind kind = ItemKind::kWindow;
  QString name;  // empty for the window
  uint32_t number = 0;
  // A control's place in the client area; for the window its place on the
  // screen and its outer size, frame included.
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  QString tag;
  bool visible = true;
  bool disabled = false;
  bool tab_stop = false;
  int32_t tab_order = 0;
  int32_t mouse_pointer = 0;
  std::vector<EventBinding> event_bindings;
  KindSettings settings;
  // The on-screen window or control while it exists. The item keeps its
  // flags when the live object is gone.
  QPointer<QWidget> live;
};

// One window: its own item first, then its controls in item order.
struct FormWindow {
  std::vector<FormItem> items;
};

using FormDescription = std::vector<FormWindow>;

// The program's form description as stored: MainWindow and its five controls,
// with every handler named but none bound yet.
FormDescription MainFormTemplate();

// Whether a description can be used: every window starts with a window item,
// every other item is a control, each kind matches its settings, and no number
// is used twice.
bool IsWellFormed(const FormDescription& description);

// Look-ups in a description; nullptr when there is no such window or control.
FormWindow* FindWindow(FormDescription& description, uint32_t window);
FormItem* FindControl(FormWindow& window, uint32_t control);
