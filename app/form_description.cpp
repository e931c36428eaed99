/*
 * Builds the main window's form description in code, checks a description's structural rules, and
 * finds windows and controls in it by number. MainFormTemplate yields a description that
 * IsWellFormed accepts, and the look-ups rely on those same rules, since FindWindow reads each
 * window's first item and FindControl skips it.
 */
#include "app/form_description.h"

#include <algorithm>
#include <set>

#include "app/form_numbers.h"

namespace {

FormItem Control(ItemKind kind, const char* name, uint32_t number, int32_t left, int32_t top,
                 int32_t width, int32_t height, KindSettings settings) {
  FormItem item;
  item.kind = kind;
  item.name = QString::fromUtf8(name);
  item.number = number;
  item.left = left;
  item.top = top;
  item.width = width;
  item.height = height;
  item.settings = std::move(settings);
  return item;
}

// Maps a settings variant to its kind by the variant's index, so the order of kKinds must match
// the alternatives of KindSettings; for example CheckBoxSettings is index 3, which gives
// kCheckBox.
ItemKind KindOfSettings(const KindSettings& settings) {
  constexpr ItemKind kKinds[] = {ItemKind::kWindow, ItemKind::kLabel, ItemKind::kEditBox,
                                 ItemKind::kCheckBox, ItemKind::kPushButton};
  return kKinds[settings.index()];
}

}  // namespace

FormDescription MainFormTemplate() {
  FormItem window = Control(ItemKind::kWindow, "", form::MainWindow, 50, 50, 553, 426,
                            WindowSettings{.title = QString::fromUtf8("硬件速度测试 Zorvandi")});

  FormItem label = Control(ItemKind::kLabel, "标签1", form::标签1, 184, 16, 160, 24,
                           LabelSettings{.text = QString::fromUtf8("测试前请尽量关闭所有程序。")});

  FormItem output =
      Control(ItemKind::kEditBox, "编辑框1", form::编辑框1, 112, 48, 328, 312, EditBoxSettings{});
  output.tab_stop = true;

  FormItem cpu_box =
      Control(ItemKind::kCheckBox, "cpu测试选择框", form::cpu测试选择框, 14, 56, 96, 24,
              CheckBoxSettings{.text = QString::fromUtf8("CPU速度测试"), .checked = true});
  cpu_box.tab_stop = true;

  FormItem disk_box =
      Control(ItemKind::kCheckBox, "硬盘测试选择框", form::硬盘测试选择框, 13, 93, 107, 24,
              CheckBoxSettings{.text = QString::fromUtf8("硬盘速度测试"), .checked = false});
  disk_box.tab_stop = true;
  disk_box.disabled = true;

  FormItem button = Control(ItemKind::kPushButton, "按钮1", form::按钮1, 464, 48, 56, 24,
                            PushButtonSettings{.text = QString::fromUtf8("开始测试")});
  button.tab_stop = true;
  // Only the handler's name is stored here; the routine stays null until the handlers are bound.
  button.event_bindings.push_back({kClickEvent, QStringLiteral("HandleStartClick"), nullptr});

  FormWindow main_window;
  main_window.items.push_back(std::move(window));
  main_window.items.push_back(std::move(label));
  main_window.items.push_back(std::move(output));
  main_window.items.push_back(std::move(cpu_box));
  main_window.items.push_back(std::move(disk_box));
  main_window.items.push_back(std::move(button));
  FormDescription description;
  description.push_back(std::move(main_window));
  return description;
}

bool IsWellFormed(const FormDescription& description) {
  // Numbers are collected across all windows, so a number reused in another window also fails.
  std::set<uint32_t> numbers;
  for (const FormWindow& window : description) {
    if (window.items.empty() || window.items.front().kind != ItemKind::kWindow) return false;
    for (size_t i = 0; i < window.items.size(); ++i) {
      const FormItem& item = window.items[i];
      // Exactly the first item may be a window item; a second window item, or a control at index
      // 0, fails.
      if ((item.kind == ItemKind::kWindow) != (i == 0)) return false;
      if (KindOfSettings(item.settings) != item.kind) return false;
      if (item.width < 0 || item.height < 0) return false;
      if (!numbers.insert(item.number).second) return false;
    }
  }
  // An empty description fails even though the loop found nothing wrong.
  return !description.empty();
}

FormWindow* FindWindow(FormDescription& description, uint32_t window) {
  const auto found = std::find_if(description.begin(), description.end(), [&](const FormWindow& w) {
    // front() assumes every window has at least one item, which IsWellFormed ensures.
    return w.items.front().number == window;
  });
  return found != description.end() ? &*found : nullptr;
}

FormItem* FindControl(FormWindow& window, uint32_t control) {
  // The search starts after the window's own item, so passing the window's number finds nothing.
  const auto found = std::find_if(window.items.begin() + 1, window.items.end(),
                                  [&](const FormItem& item) { return item.number == control; });
  return found != window.items.end() ? &*found : nullptr;
}
