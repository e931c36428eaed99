// A window of the program, built from its items in the form description:
// the window with its controls, its keyboard handling and its focus rules.
#pragma once

#include <QMargins>
#include <QWidget>
#include <vector>

struct FormItem;
struct FormWindow;
class QKeyEvent;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the window and its controls, hidden, and points the items at them.
  explicit MainWindow(FormWindow& form);
  ~MainWindow() override;

  // Shows the window, centred, activates it and puts the focus on the first
  // focus candidate.
  void ShowCentred();

  // Enables or disables a control of this window. A control that is disabled
  // while it has the focus keeps it.
  void SetControlDisabled(QWidget* control, bool disabled);

  // The control that gets the focus on Tab, Shift+Tab or activation; nullptr
  // if there is none.
  QWidget* FocusTarget(bool next) const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* CreateControl(FormItem& item);
  bool HandleKeyPress(const QKeyEvent& key);
  std::vector<FormItem*> FocusCandidates() const;
  int ItemIndexOf(const QWidget* widget) const;
  void FitOuterFrame();
  void GiveFocusBackToDisabledControl();
  void Detach();

  FormWindow& form_;
  QSize outer_size_;
  QPoint outer_position_;
  QMargins applied_margins_;
  bool keep_focus_ = false;
  bool detached_ = false;
};
