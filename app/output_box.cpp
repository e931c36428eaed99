#include "app/output_box.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "bench/single_core_run.h"

// Why the box draws its marks itself
//
// The CPU test appends one mark "|" to the box after every round, so by the
// end of a minute the line of marks is one paragraph of a thousand marks or
// more (ten thousand on a fast machine after a few runs). The toolkit's plain
// text layout lays a paragraph out whole after every change: it shapes every
// character of it again, and for a run without break opportunities it scans
// the rest of the run for every line it breaks, so each mark cost more than
// the one before, and the window's share of a round grew with the marks.
//
// A mark that still fits on the last line changes nothing but that line:
// the paragraph keeps its line count, nothing scrolls, and only the last line
// needs drawing. So while marks are appended to a last paragraph made of
// marks, the box takes the change into the document at once (the text is
// complete when AppendText returns), drops the stale line data of that one
// paragraph (anything that asks for it lays it out afresh, exactly as the
// toolkit would), and draws the last line itself, from a ready-made line of
// marks, with the same font, position and clipping the toolkit uses. Every
// line's worth of marks, when a mark starts a new line, the box hands the
// paragraph back to the toolkit, which lays it out, scrolls and paints as
// usual; the deferring then starts again with the next mark. All this holds
// only while the box does not have the focus (the toolkit draws its caret)
// and its caret sits at the end with no selection; otherwise, and for any
// text that is not marks, the box appends exactly as the toolkit does.
//
// A toolkit timer lays the paragraph out once appends have stopped for a
// second, so that a box left alone holds exactly the layout the toolkit would
// have built. During a run a mark comes every few dozen milliseconds and the
// timer does not fire; on a machine so slow that a round takes a second, the
// paragraph holds a few dozen marks and laying it out costs next to nothing.
// The timer belongs to the box's drawing, not to the test: the test's work,
// and when the marks reach the box, do not depend on it.

namespace {

// The test's progress mark (kProgressMark), one character.
constexpr QChar kMark(static_cast<char16_t>(kProgressMark.front()));
static_assert(kProgressMark.size() == 1);
constexpr int kSettleDelayMs = 1000;

bool AllMarks(QStringView text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c == kMark; });
}

}  // namespace

// The box's document layout: the toolkit's plain text layout, except that
// while the box defers, appended marks do not lay their paragraph out again.
class MarksLayout : public QPlainTextDocumentLayout {
 public:
  MarksLayout(QTextDocument* document, OutputBox* box)
      : QPlainTextDocumentLayout(document), box_(box) {}

  void Detach() { box_ = nullptr; }

  // Lays out a paragraph made only of marks, the same as the toolkit's own
  // layout would, and tells the views if its line count changed.
  void LayOutMarks(const QTextBlock& block) {
    const int lines_before = block.lineCount();
    BreakingAnywhere([&] { ensureBlockLayout(block); }, block);
    if (block.lineCount() != lines_before) {
      emit update(QRectF(0., -document()->documentMargin(), 1000000000., 1000000000.));
    }
  }

 protected:
  void documentChanged(int from, int removed, int added) override {
    if (switching_option_) return;
    const bool marks_inserted = removed == 0 && added > 0 && AllMarksAt(from, added);
    if (box_ != nullptr && box_->deferring_) {
      if (marks_inserted && from + added == document()->characterCount() - 1) {
        // The paragraph's line data no longer matches its text; without it,
        // whoever asks lays the paragraph out again.
        document()->lastBlock().layout()->clearLayout();
        box_->MarksAppended(added);
        return;
      }
      box_->StopDeferring();
    }
    const QTextBlock block = document()->findBlock(from);
    if (marks_inserted && AllMarks(block.text())) {
      BreakingAnywhere([&] { QPlainTextDocumentLayout::documentChanged(from, removed, added); },
                       block);
      return;
    }
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
  }

 private:
  bool AllMarksAt(int from, int count) const {
    const QTextDocument* doc = document();
    for (int i = from; i < from + count; ++i) {
      if (doc->characterAt(i) != kMark) return false;
    }
    return true;
  }

  // Runs a layout of one paragraph made only of marks with the document's
  // lines broken anywhere. A run of marks has no break opportunity, so
  // breaking at word boundaries or anywhere gives the same lines; but the
  // word-boundary mode looks across the whole rest of the run for a boundary
  // at every line it breaks, which makes a long run cost the square of its
  // length. The paragraph keeps its shaped text after the layout, so that
  // the caret and the paint that follow do not shape it all over again.
  template <typename Layout>
  void BreakingAnywhere(Layout lay_out, const QTextBlock& block) {
    block.layout()->setCacheEnabled(true);
    const QTextOption option = document()->defaultTextOption();
    if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
      lay_out();
      return;
    }
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    SetOptionQuietly(anywhere);
    lay_out();
    SetOptionQuietly(option);
  }

  // Changing the document's text option asks for a layout of the whole
  // document; the one change made here and its undoing are not real changes.
  void SetOptionQuietly(const QTextOption& option) {
    switching_option_ = true;
    document()->setDefaultTextOption(option);
    switching_option_ = false;
  }

  OutputBox* box_;
  bool switching_option_ = false;
};

OutputBox::OutputBox(QWidget* parent) : QPlainTextEdit(parent) {
  auto* document = new QTextDocument(this);
  layout_ = new MarksLayout(document, this);
  document->setDocumentLayout(layout_);
  document->setDefaultFont(font());
  setDocument(document);
  settle_timer_.setSingleShot(true);
  connect(&settle_timer_, &QTimer::timeout, this, [this] {
    const qint64 quiet = since_append_.elapsed();
    if (quiet < kSettleDelayMs) {
      settle_timer_.start(static_cast<int>(kSettleDelayMs - quiet));
    } else {
      SettleLayout();
    }
  });
  // What the box draws itself is placed for the view it started from.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { SettleLayout(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { SettleLayout(); });
}

OutputBox::~OutputBox() { layout_->Detach(); }

void OutputBox::AppendAtEnd(const QString& text) {
  QTextDocument& document = *this->document();
  if (CanDefer(text)) {
    // The box's own caret is at the end: text inserted there moves it along.
    // Inside an edit block the cursor does not ask for the paragraph's layout.
    QTextCursor cursor = textCursor();
    document.setUndoRedoEnabled(false);
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    document.setUndoRedoEnabled(true);
    if (last_line_marks_ <= chars_per_line_) return;
    // The marks began a new line: the toolkit lays the paragraph out, scrolls
    // and draws as it does for any other text.
    SettleLayout();
    setTextCursor(cursor);
    ensureCursorVisible();
    return;
  }
  SettleLayout();
  // An empty selection at the end: the caret goes there and any selection
  // the user made is dropped.
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  document.setUndoRedoEnabled(false);
  cursor.insertText(text);
  document.setUndoRedoEnabled(true);
  setTextCursor(cursor);
  ensureCursorVisible();
}

bool OutputBox::CanDefer(const QString& text) {
  if (!AllMarks(text) || hasFocus()) return false;
  const QTextCursor caret = textCursor();
  if (caret.hasSelection() || caret.position() != document()->characterCount() - 1) return false;
  return deferring_ || StartDeferring();
}

// Starts deferring if the last paragraph is a run of marks the toolkit has
// laid out in full lines of equal length, with its last line in view.
bool OutputBox::StartDeferring() {
  if (!isVisible() || !viewport()->updatesEnabled() || isRightToLeft()) return false;
  const QTextBlock block = document()->lastBlock();
  QTextLayout* layout = block.layout();
  const int lines = layout->lineCount();
  if (lines < 3 || !layout->preeditAreaText().isEmpty()) return false;
  if (block.lineCount() != lines) return false;
  const QString text = block.text();
  if (!AllMarks(text)) return false;
  const QTextLine first = layout->lineAt(0);
  const int per_line = first.textLength();
  const qreal step = layout->lineAt(1).y() - first.y();
  const qreal height = first.naturalTextRect().height();
  if (per_line <= 0 || step <= 0) return false;
  for (int i = 0; i < lines; ++i) {
    const QTextLine line = layout->lineAt(i);
    const int expected = i + 1 < lines ? per_line : static_cast<int>(text.size()) - i * per_line;
    if (line.textStart() != i * per_line || line.textLength() != expected || expected <= 0 ||
        line.y() != first.y() + i * step || line.naturalTextRect().height() != height ||
        line.x() != first.x()) {
      return false;
    }
  }
  // The toolkit scrolls only when the caret's line leaves the view; a mark
  // that fits on the caret's line keeps it where it is.
  const QRect caret = cursorRect();
  if (caret.top() < 0 || caret.bottom() > viewport()->rect().bottom()) return false;

  lines_ = lines;
  chars_per_line_ = per_line;
  last_line_marks_ = static_cast<int>(text.size()) - (lines - 1) * per_line;
  const QPointF offset = contentOffset();
  block_top_ = blockBoundingGeometry(block).translated(offset).top() + first.y();
  line_step_ = step;
  line_height_ = height;
  line_x_ = first.x();
  const qreal margin = document()->documentMargin();
  line_width_ = first.width();
  offset_x_ = offset.x();
  const qreal widest = std::max(qreal(viewport()->width()), layout_->documentSize().width());
  clip_right_ = static_cast<int>(offset.x() + widest - margin + cursorWidth());
  const QRectF last_line(0, block_top_ + (lines - 1) * step, viewport()->width(), height);
  last_line_rect_ = last_line.adjusted(-1, -1, 1, 1).toAlignedRect() & viewport()->rect();
  // Font, option or width may have changed since the last lines were made.
  full_line_.reset();
  deferring_ = true;
  return true;
}

void OutputBox::MarksAppended(int count) {
  // Only the new marks' part of the last line changes; a pixel either side
  // takes in what antialiasing spills.
  const qreal from = MarksEndX(last_line_marks_);
  last_line_marks_ += count;
  const qreal to = MarksEndX(std::min(last_line_marks_, chars_per_line_));
  const QRect changed(QPoint(static_cast<int>(std::floor(from)) - 1, last_line_rect_.top()),
                      QPoint(static_cast<int>(std::ceil(to)) + 1, last_line_rect_.bottom()));
  viewport()->update(changed & last_line_rect_);
  since_append_.start();
  if (!settle_timer_.isActive()) settle_timer_.start(kSettleDelayMs);
}

void OutputBox::StopDeferring() {
  if (!deferring_) return;
  deferring_ = false;
  settle_timer_.stop();
}

void OutputBox::SettleLayout() {
  if (!deferring_) return;
  StopDeferring();
  layout_->LayOutMarks(document()->lastBlock());
}

bool OutputBox::viewportEvent(QEvent* event) {
  // A new size or font lays the whole document out again and moves lines.
  if (event->type() == QEvent::Resize) SettleLayout();
  return QPlainTextEdit::viewportEvent(event);
}

void OutputBox::focusInEvent(QFocusEvent* event) {
  // With the focus the box shows its caret, which the toolkit draws.
  SettleLayout();
  QPlainTextEdit::focusInEvent(event);
}

void OutputBox::paintEvent(QPaintEvent* event) {
  if (deferring_ && !hasFocus() && last_line_rect_.contains(event->rect())) {
    PaintLastLine(event);
    return;
  }
  QPlainTextEdit::paintEvent(event);
}

// Draws what the toolkit's paint would draw of the paragraph inside the
// event's rectangle, which lies within its last line: the lines whose text
// rectangles reach into it, and the last line above it, with the same clip.
void OutputBox::PaintLastLine(QPaintEvent* event) {
  QPainter painter(viewport());
  QRect clip = event->rect();
  clip.setRight(std::min(clip.right(), clip_right_));
  painter.setClipRect(clip);
  painter.setPen(getPaintContext().palette.text().color());

  const qreal clip_top = clip.y() - block_top_;
  const qreal clip_bottom = clip_top + clip.height();
  int first = 0;
  int end = lines_;
  for (int i = 0; i < lines_; ++i) {
    const qreal y = i * line_step_;
    if (y > clip_bottom) {
      end = i;
      break;
    }
    if (y + line_height_ < clip_top) first = i;
  }
  // The last line's marks are the first marks of a full line, at the same
  // places: the full line is drawn, cut off where its last mark ends.
  const QTextLayout& line = LineOfMarks();
  for (int i = first; i < end; ++i) {
    const QPointF position(offset_x_, block_top_ + i * line_step_);
    if (i + 1 < lines_) {
      line.draw(&painter, position);
      continue;
    }
    QRect last = clip;
    last.setRight(std::min(clip.right(), qRound(MarksEndX(last_line_marks_)) - 1));
    painter.setClipRect(last);
    line.draw(&painter, position);
  }
}

const QTextLayout& OutputBox::LineOfMarks() {
  if (full_line_ == nullptr) {
    full_line_ = std::make_unique<QTextLayout>(QString(chars_per_line_, kMark),
                                               document()->defaultFont(), viewport());
    full_line_->setTextOption(document()->defaultTextOption());
    full_line_->setCacheEnabled(true);
    full_line_->beginLayout();
    QTextLine text_line = full_line_->createLine();
    text_line.setLeadingIncluded(true);
    text_line.setLineWidth(line_width_);
    text_line.setPosition(QPointF(line_x_, 0));
    full_line_->endLayout();
  }
  return *full_line_;
}

qreal OutputBox::MarksEndX(int count) {
  return offset_x_ + LineOfMarks().lineAt(0).cursorToX(count);
}
