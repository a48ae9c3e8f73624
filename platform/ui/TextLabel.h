#pragma once
// A label for plain text that wraps: the text is laid out once per text, font and width,
// and that one layout answers the height for a width, the widest line (what a bubble
// sized by its text needs) and the painting, so text that grows as it streams in is laid
// out once per change. A line feed starts a new line. With a line limit the last line
// ends in "…" when the text goes on. The text is drawn from the top left, centred
// vertically when the label is taller than its text.
//
// Whatever the text, what is laid out is bounded (see textForLayout): a text from the
// service may be one enormous word, and a layout of it would cost far more than its lines.

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>

class QTextLayout;

namespace platform {

// Laying out text costs what it is made of: a run with no chance to break a line is searched
// again for each line it fills, so one word of 100,000 letters takes seconds. A text that
// comes from outside is laid out as returned here: its first kMostLaidOut characters (ending
// in "…" when there is more), and each run longer than kLongestRun graphemes that has no
// break chance given one (a zero-width space) every kRunStep graphemes, so its lines fill as
// a break anywhere would fill them. Words up to kLongestRun graphemes, wider than any line
// on this screen, wrap as before; characters are never split from their marks or halves.
inline constexpr qsizetype kMostLaidOut = 32768;
inline constexpr int kLongestRun = 64;
inline constexpr int kRunStep = 8;
QString textForLayout(const QString& text);

class TextLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TextLabel(QWidget* parent = nullptr);
  ~TextLabel() override;

  QString text() const { return text_; }
  void setText(const QString& text);
  QColor textColor() const { return color_; }
  void setTextColor(const QColor& color);
  // At most this many lines; 0 for any number.
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines);
  // Extra room between two lines, in points.
  qreal lineSpacing() const { return spacing_; }
  void setLineSpacing(qreal spacing);

  // The text wrapped at `width`: its widest line and its height (0 x 0 without text).
  QSizeF sizeThatFits(qreal width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // The text on as few lines as its line feeds allow.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

  // Layouts made so far (tests, benchmarks).
  int layoutCount() const { return layouts_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  struct Laid;
  // The layout of the text at `width`, kept until the text, font, spacing or limit change.
  // One made at a wider width serves any width from its widest line up to it: the lines
  // break the same.
  const Laid& laidOut(qreal width) const;
  void invalidate();

  QString text_;
  QString shown_;  // textForLayout(text_)
  QColor color_;
  int lines_ = 0;
  qreal spacing_ = 0;
  mutable std::unique_ptr<Laid> laid_;
  mutable int layouts_ = 0;
};

}  // namespace platform
