/*
 * Carries the tests' property reads and writes, and their text appends, onto the shell's form
 * description. A control is found by window and control number in Shell().form. Its FormItem keeps
 * the stored values and, through live, any widget made for it. Common properties, numbered up to
 * kPropertyMousePointer, work with or without a widget. Any other property needs one, and only a
 * check box's checked state is handled. Values cross as two 32-bit words, and writes use only the
 * low one.
 */
#include "app/window_services.h"

#include <QCheckBox>

#include "app/fatal_report.h"
#include "app/main_window.h"
#include "app/output_box.h"
#include "app/shell_state.h"

namespace {

constexpr std::string_view kNoSuchWindow = "未载入欲访问窗口组件所在的窗口";
constexpr std::string_view kNotLoaded = "指定窗口尚未载入";
constexpr std::string_view kNoSuchControl = "指定窗口或窗口组件不存在或尚未载入";

// The item of a control; a window missing from the description, or a control
// missing from its window, ends in the fatal report.
FormItem& ControlItem(WindowNumber window, ControlNumber control) {
  FormWindow* form_window = FindWindow(Shell().form, window);
  if (form_window == nullptr) ReportFatalError(kNoSuchWindow, 0);
  FormItem* item = FindControl(*form_window, control);
  if (item == nullptr) ReportFatalError(kNoSuchControl, 0);
  return *item;
}

// Splits a signed 64-bit value into its two words: -1 gives 0xFFFFFFFF in both, and 5 gives low 5
// and high 0.
PropertyValue ValueOf(int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}

// Reads the low word back as signed, so 0xFFFFFFFF becomes -1 for a position or size.
int32_t Int32Of(uint32_t low) { return static_cast<int32_t>(low); }

// Position, outer size, visibility and the disabled state come from the live
// control if there is one, else from the item; tag and mouse pointer always
// come from the item. The tag is a text and travels as no number: it reads 0.
int64_t ReadCommonProperty(const FormItem& item, PropertyNumber property) {
  const QWidget* live = item.live;
  switch (property) {
    case kPropertyLeft:
      return live != nullptr ? live->x() : item.left;
    case kPropertyTop:
      return live != nullptr ? live->y() : item.top;
    case kPropertyWidth:
      return live != nullptr ? live->width() : item.width;
    case kPropertyHeight:
      return live != nullptr ? live->height() : item.height;
    case kPropertyVisible:
      return (live != nullptr ? !live->isHidden() : item.visible) ? 1 : 0;
    case kPropertyDisabled:
      return (live != nullptr ? !live->isEnabled() : item.disabled) ? 1 : 0;
    case kPropertyMousePointer:
      return item.mouse_pointer;
    default:
      return 0;
  }
}

void WriteCommonProperty(FormItem& item, PropertyNumber property, uint32_t low) {
  QWidget* live = item.live;
  switch (property) {
    // Each geometry case only stores its field and falls out of the switch to the one setGeometry
    // below; every other case returns before reaching it.
    case kPropertyLeft:
      item.left = Int32Of(low);
      break;
    case kPropertyTop:
      item.top = Int32Of(low);
      break;
    case kPropertyWidth:
      item.width = Int32Of(low);
      break;
    case kPropertyHeight:
      item.height = Int32Of(low);
      break;
    case kPropertyVisible:
      item.visible = low != 0;
      if (live != nullptr) live->setVisible(item.visible);
      return;
    case kPropertyDisabled:
      item.disabled = low != 0;
      if (live == nullptr) return;
      // A control inside a MainWindow is disabled through that window's SetControlDisabled; any
      // other widget goes straight to setEnabled.
      if (auto* window = qobject_cast<MainWindow*>(live->window())) {
        window->SetControlDisabled(live, item.disabled);
      } else {
        live->setEnabled(!item.disabled);
      }
      return;
    case kPropertyMousePointer:
      item.mouse_pointer = Int32Of(low);
      return;
    default:
      return;  // the tag is a text; it is not written as a number
  }
  // The widget gets all four stored fields, not its current ones. With the item's width at 100 and
  // the widget resized to 150, writing Left 10 brings the width back to 100.
  if (live != nullptr) live->setGeometry(item.left, item.top, item.width, item.height);
}

}  // namespace

PropertyValue GetControlProperty(WindowNumber window, ControlNumber control,
                                 PropertyNumber property, int32_t /*index*/) {
  FormItem& item = ControlItem(window, control);
  // Any property numbered at or below kPropertyMousePointer counts as common here, so the common
  // properties must keep the lowest numbers.
  if (property <= kPropertyMousePointer) return ValueOf(ReadCommonProperty(item, property));
  QWidget* live = item.live;
  if (live == nullptr) ReportFatalError(kNotLoaded, 0);
  if (property == kPropertyChecked && item.kind == ItemKind::kCheckBox) {
    const bool checked = static_cast<QCheckBox*>(live)->isChecked();
    // The widget's state is written back into the item's settings, so the stored value follows
    // changes made on the widget itself.
    std::get<CheckBoxSettings>(item.settings).checked = checked;
    return ValueOf(checked ? 1 : 0);
  }
  // Any other property, and Checked on a control that is not a check box, reads as 0 in both
  // words.
  return {};
}

void SetControlProperty(WindowNumber window, ControlNumber control, PropertyNumber property,
                        int32_t /*index*/, uint32_t value_low, uint32_t /*value_high*/) {
  FormItem& item = ControlItem(window, control);
  // Only the low word is written; value_high and index play no part.
  if (property <= kPropertyMousePointer) {
    WriteCommonProperty(item, property, value_low);
    return;
  }
  QWidget* live = item.live;
  if (live == nullptr) ReportFatalError(kNotLoaded, 0);
  // Checked on anything but a check box, and every other property, is accepted and changes
  // nothing.
  if (property == kPropertyChecked && item.kind == ItemKind::kCheckBox) {
    std::get<CheckBoxSettings>(item.settings).checked = value_low != 0;
    static_cast<QCheckBox*>(live)->setChecked(value_low != 0);
  }
}

void AppendText(WindowNumber window, ControlNumber control,
                std::initializer_list<std::string_view> texts) {
  FormWindow* form_window = FindWindow(Shell().form, window);
  FormItem* item = form_window != nullptr ? FindControl(*form_window, control) : nullptr;
  // A control with no widget, or whose widget is not an OutputBox, fails like an unknown window or
  // control, with the same message.
  auto* box = item != nullptr ? qobject_cast<OutputBox*>(item->live.data()) : nullptr;
  if (box == nullptr) ReportFatalError(kNoSuchControl, 0);
  for (const std::string_view text : texts) {
    QString inserted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // CR LF is the box's line break.
    inserted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // For example, "a\r\nb" is appended as "a\nb". A lone "\r" is left as it is.
    box->AppendAtEnd(inserted);
  }
}
