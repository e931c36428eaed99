// The output box 编辑框1: a plain-text edit box that takes the CPU test's
// progress marks without laying their whole line out again for each mark.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <memory>

class MarksLayout;
class QTextLayout;

class OutputBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit OutputBox(QWidget* parent = nullptr);
  ~OutputBox() override;

  // Inserts the text at the very end of the box, as a change that cannot be
  // undone: the caret goes there, any selection is dropped and the end is
  // scrolled into view. The text is in the document when this returns.
  void AppendAtEnd(const QString& text);

  // Whether marks appended to the last line are being drawn by the box
  // itself, with the toolkit's layout of their paragraph put off.
  bool LayoutDeferred() const { return deferring_; }

  // Lays the paragraph out again now, as the toolkit would have done after
  // each mark. What the box shows does not change.
  void SettleLayout();

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  friend class MarksLayout;

  bool CanDefer(const QString& text);
  bool StartDeferring();
  void MarksAppended(int count);
  void StopDeferring();
  void PaintLastLine(QPaintEvent* event);
  // A full line of marks, laid out once for the box's font, option and width.
  const QTextLayout& LineOfMarks();
  // Where the first `count` marks of a line end, in viewport coordinates.
  qreal MarksEndX(int count);

  MarksLayout* layout_ = nullptr;
  bool deferring_ = false;

  // The paragraph whose layout is put off: the document's last block, a run
  // of marks whose lines but the last hold chars_per_line_ marks each.
  // Appends stay on its last line, so nothing scrolls while this lasts.
  int lines_ = 0;
  int chars_per_line_ = 0;
  int last_line_marks_ = 0;
  qreal block_top_ = 0;    // in viewport coordinates
  qreal line_step_ = 0;    // from the top of one line to the next
  qreal line_height_ = 0;  // height of a line's text rectangle
  qreal line_x_ = 0;
  qreal line_width_ = 0;
  qreal offset_x_ = 0;
  int clip_right_ = 0;
  QRect last_line_rect_;

  // A single full line of marks, ready to draw.
  std::unique_ptr<QTextLayout> full_line_;

  QTimer settle_timer_;
  QElapsedTimer since_append_;
};
