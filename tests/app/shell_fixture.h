// Helpers for the widget tests: a fresh form description and MainWindow for
// each test, and access to the live controls.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "app/form_description.h"
#include "app/form_numbers.h"
#include "app/main_window.h"
#include "app/shell_state.h"
#include "app/startup.h"

namespace fixture {

// Deletes every top-level window at once, so that no window outlives the
// description it was built from.
inline void DestroyWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) delete window;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The live MainWindow, or nullptr.
inline MainWindow* Window() {
  FormWindow* form = FindWindow(Shell().form, form::MainWindow);
  return form != nullptr ? static_cast<MainWindow*>(form->items.front().live.data()) : nullptr;
}

inline FormItem& Item(ControlNumber control) {
  return *FindControl(*FindWindow(Shell().form, form::MainWindow), control);
}

template <typename Widget = QWidget>
Widget* Control(ControlNumber control) {
  return qobject_cast<Widget*>(Item(control).live.data());
}

// Replaces the description (by default the program's own) and loads
// MainWindow from it; returns once the window is active.
inline bool LoadFresh(FormDescription description = MainFormTemplate()) {
  DestroyWindows();
  LoadFormDescription(std::move(description));
  LoadWindow(form::MainWindow);
  return Window() != nullptr && QTest::qWaitForWindowActive(Window());
}

}  // namespace fixture
