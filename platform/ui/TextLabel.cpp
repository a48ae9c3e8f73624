/*
 * Wraps plain text into a cached QTextLayout and serves size queries and painting from that one
 * result. setText() passes the text through textForLayout(), which bounds its length and breaks up
 * very long words, and laidOut() lays out the outcome when no cached layout fits the width asked
 * for. Setters that affect the lines drop the cache through invalidate(); the colour is applied at
 * painting and only needs a repaint.
 */
#include "platform/ui/TextLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace platform {

// Walks the grapheme boundaries alongside the line break chances, collecting the boundaries
// between two chances in a run. A word of 100 letters has 99 inner boundaries, so breaks go in
// after letters 8, 16 and so on up to 96; one of 64 letters has 63 and stays whole.
QString textForLayout(const QString& text) {
  QStringView kept(text);
  bool cut = false;
  if (kept.size() > kMostLaidOut) {
    qsizetype end = kMostLaidOut;
    // The index is valid because the text is longer than the limit. A surrogate pair lying across
    // it is left out whole, moving the cut from 32768 to 32767.
    if (kept.at(end).isLowSurrogate()) --end;  // not half a character
    kept = kept.left(end);
    cut = true;
  }
  QString out;
  qsizetype copied = 0;  // kept[0, copied) is in out
  QList<qsizetype> run;  // the grapheme boundaries inside the current run without a break chance
  const auto endRun = [&] {
    if (run.size() >= kLongestRun) {
      for (qsizetype i = kRunStep - 1; i < run.size(); i += kRunStep) {
        out += kept.mid(copied, run[i] - copied);
        out += QChar(0x200B);
        copied = run[i];
      }
    }
    run.clear();
  };
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, kept.data(), kept.size());
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, kept.data(), kept.size());
  qsizetype nextBreak = breaks.toNextBoundary();
  for (qsizetype at = graphemes.toNextBoundary(); at != -1 && at < kept.size(); at = graphemes.toNextBoundary()) {
    while (nextBreak != -1 && nextBreak < at) nextBreak = breaks.toNextBoundary();
    if (at == nextBreak)
      endRun();
    else
      run.append(at);
  }
  // The loop stops before the end of the text, so the last run is still open here.
  endRun();
  // Most texts go through unchanged.
  if (copied == 0 && !cut) return text;
  out += kept.mid(copied);
  if (cut) out += QChar(0x2026);
  return out;
}

struct TextLabel::Laid {
  qreal width = -1;  // the width it was laid out at
  QSizeF size;       // widest line, height
  QTextLayout layout;
};

TextLabel::TextLabel(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::WindowText)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Defined here because unique_ptr needs the complete Laid to delete it.
TextLabel::~TextLabel() = default;

void TextLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // A streamed text that grows past what is laid out shows the same: its layout stays.
  QString shown = textForLayout(text);
  if (shown == shown_) return;
  shown_ = std::move(shown);
  invalidate();
}

void TextLabel::setTextColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void TextLabel::setNumberOfLines(int lines) {
  // A negative limit counts as 0, no limit.
  lines = std::max(0, lines);
  if (lines == lines_) return;
  lines_ = lines;
  invalidate();
}

void TextLabel::setLineSpacing(qreal spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  invalidate();
}

// updateGeometry() makes the parent layout ask for the size again, as the new lines may need
// another height.
void TextLabel::invalidate() {
  laid_.reset();
  updateGeometry();
  update();
}

void TextLabel::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) invalidate();
}

const TextLabel::Laid& TextLabel::laidOut(qreal width) const {
  width = std::max<qreal>(0, width);
  // A layout made at 300 whose widest line is 180 serves 180 to 300; 179 could wrap differently
  // and 301 might fit more on a line, so both are laid out anew.
  if (laid_ && width <= laid_->width && width >= laid_->size.width()) return *laid_;

  // Hard line breaks are line separators to the layout.
  QString shown = shown_;
  // Pairs go first; replacing the line feeds alone would leave the carriage returns in the text.
  shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  auto laid = std::make_unique<Laid>();
  laid->width = width;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  // Fills the layout line by line and returns the position after the last line made, which tells
  // the caller whether the limit cut the text off. It may run twice for one result, and layouts_
  // counts both.
  const auto lay = [&](const QString& text) {
    ++layouts_;
    laid->layout.clearLayout();
    laid->layout.setText(text);
    laid->layout.setFont(font());
    laid->layout.setTextOption(option);
    laid->layout.setCacheEnabled(true);
    laid->layout.beginLayout();
    qreal y = 0, widest = 0;
    int count = 0;
    qsizetype end = 0;
    for (;;) {
      QTextLine line = laid->layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      if (count > 0) y += spacing_;
      line.setPosition(QPointF(0, y));
      y += line.height();
      widest = std::max(widest, line.naturalTextWidth());
      end = line.textStart() + line.textLength();
      // With a limit of 0 this never matches, since count is at least 1 here.
      if (++count == lines_) break;
    }
    laid->layout.endLayout();
    laid->size = text.isEmpty() ? QSizeF() : QSizeF(std::ceil(widest), std::ceil(y));
    return end;
  };
  const qsizetype end = lay(shown);
  if (lines_ > 0 && end < shown.size() && laid->layout.lineCount() > 0) {
    // The last line shown takes the rest of the text, cut short with "…".
    const QTextLine last = laid->layout.lineAt(laid->layout.lineCount() - 1);
    // The remaining lines are joined with spaces so that they elide as one line. The start of the
    // last line is read before lay() clears the layout it belongs to.
    QString rest = shown.mid(last.textStart());
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    lay(shown.left(last.textStart()) + QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width));
  }
  laid_ = std::move(laid);
  return *laid_;
}

QSizeF TextLabel::sizeThatFits(qreal width) const { return laidOut(width).size; }

int TextLabel::heightForWidth(int width) const { return int(sizeThatFits(width).height()); }

QSize TextLabel::sizeHint() const {
  // At this width only line feeds end a line, and the resulting layout can then serve real widths
  // down to its widest line.
  return sizeThatFits(std::numeric_limits<int>::max() / 4).toSize();
}

// Spare height is split evenly: text 40 high in a label of 100 starts at 30, while text taller
// than the label starts at 0 and is clipped below.
void TextLabel::paintEvent(QPaintEvent* e) {
  if (text_.isEmpty()) return;
  const Laid& laid = laidOut(width());
  QPainter p(this);
  p.setPen(color_);
  p.setClipRect(rect());
  // Only the lines in the label's paint area are drawn: a long text is tall.
  const QPointF origin(0, std::max<qreal>(0, (height() - laid.size.height()) / 2));
  laid.layout.draw(&p, origin, {}, QRectF(e->rect()));
}

}  // namespace platform
