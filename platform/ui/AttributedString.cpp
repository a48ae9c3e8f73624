/*
 * Keeps styled text as a list of runs, turns it into one HTML paragraph for a label, and maps
 * between points in a label and characters of its text. Character attributes become a span per
 * run, while paragraph settings are read from the first run alone. The two hit-testing functions
 * lay the label's text out again in a temporary document on each call, so they hold no state and
 * follow the label's current text, font, size and alignment.
 */
#include "platform/ui/AttributedString.h"

#include <QFontMetricsF>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace platform {

AttributedString::AttributedString(const QString& text, const TextAttributes& attributes) {
  // Empty text adds no run, here and in append(), so a stored run has at least one character and
  // its attributes apply to something.
  if (!text.isEmpty()) runs_.append(Run{text, attributes});
}

QString AttributedString::string() const {
  QString s;
  for (const Run& r : runs_) s += r.text;
  return s;
}

qsizetype AttributedString::length() const {
  qsizetype n = 0;
  for (const Run& r : runs_) n += r.text.size();
  return n;
}

TextAttributes AttributedString::attributesAt(qsizetype index) const {
  for (const Run& r : runs_) {
    // The index is made relative to each run in turn: with runs "ab" and "cde", index 3 becomes 1
    // after the first run and falls in the second.
    if (index < r.text.size()) return r.attributes;
    index -= r.text.size();
  }
  return {};
}

AttributedString& AttributedString::append(const AttributedString& other) {
  runs_ += other.runs_;
  return *this;
}

AttributedString& AttributedString::append(const QString& text, const TextAttributes& attributes) {
  if (!text.isEmpty()) runs_.append(Run{text, attributes});
  return *this;
}

void AttributedString::setFont(const QFont& font) {
  // Only the runs present now are changed; text appended later keeps the attributes it brings.
  for (Run& r : runs_) r.attributes.font = font;
}
void AttributedString::setColor(const QColor& color) {
  for (Run& r : runs_) r.attributes.color = color;
}
void AttributedString::setParagraphStyle(const ParagraphStyle& style) {
  for (Run& r : runs_) r.attributes.paragraphStyle = style;
}

qreal fontPointSize(const QFont& font) {
  // pixelSize() is -1 for a font that was set in points.
  return font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF();
}

namespace {

QString cssFont(const QFont& f) {
  QString css = QStringLiteral("font-family:'%1';").arg(f.family().toHtmlEscaped());
  if (f.pixelSize() > 0)
    css += QStringLiteral("font-size:%1px;").arg(f.pixelSize());
  else
    css += QStringLiteral("font-size:%1pt;").arg(f.pointSizeF());
  css += QStringLiteral("font-weight:%1;").arg(int(f.weight()));
  if (f.italic()) css += QStringLiteral("font-style:italic;");
  return css;
}

QString cssColor(const QColor& c) {
  return QStringLiteral("color:rgba(%1,%2,%3,%4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QString cssAlignment(Qt::Alignment a) {
  if (a & Qt::AlignHCenter) return QStringLiteral("center");
  if (a & Qt::AlignRight) return QStringLiteral("right");
  if (a & Qt::AlignJustify) return QStringLiteral("justify");
  return QStringLiteral("left");
}

}  // namespace

QString AttributedString::toHtml() const {
  QString pStyle = QStringLiteral("margin:0;white-space:pre-wrap;");
  if (!runs_.isEmpty()) {
    const TextAttributes& first = runs_.first().attributes;
    if (first.paragraphStyle) {
      const ParagraphStyle& ps = *first.paragraphStyle;
      if (ps.lineSpacing > 0) {
        const QFontMetricsF fm(first.font.value_or(QFont()));
        const qreal base = fm.lineSpacing() > 0 ? fm.lineSpacing() : 1;
        // CSS takes the extra spacing as a share of the natural line height: a 20 point line with
        // 5 extra gives 125%. The measure is the first run's font, or the application's default
        // when it has none.
        pStyle += QStringLiteral("line-height:%1%;").arg(qRound(100 * (base + ps.lineSpacing) / base));
      }
      if (ps.alignment) pStyle += QStringLiteral("text-align:%1;").arg(cssAlignment(*ps.alignment));
    }
  }
  QString html = QStringLiteral("<p style=\"") + pStyle + QStringLiteral("\">");
  for (const Run& r : runs_) {
    QString css;
    if (r.attributes.font) css += cssFont(*r.attributes.font);
    if (r.attributes.color) css += cssColor(*r.attributes.color);
    // Escaping comes before the line breaks go in; the other way round the <br/> tags would be
    // escaped too and show as text.
    QString text = r.text.toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    html += css.isEmpty() ? text : QStringLiteral("<span style=\"") + css + QStringLiteral("\">") + text + QStringLiteral("</span>");
  }
  return html + QStringLiteral("</p>");
}

void setAttributedText(QLabel* label, const AttributedString& text) {
  if (!label) return;
  label->setTextFormat(Qt::RichText);
  const TextAttributes first = text.attributesAt(0);
  // Only the horizontal part is replaced, so the label keeps its own vertical placement. Empty
  // text has no attributes at 0 and leaves the alignment alone.
  if (first.paragraphStyle && first.paragraphStyle->alignment)
    label->setAlignment(*first.paragraphStyle->alignment | (label->alignment() & Qt::AlignVertical_Mask));
  label->setText(text.toHtml());
}

namespace {

// The label's text as the label lays it out, and where the layout's origin sits in the label.
struct LabelLayout {
  QTextDocument doc;
  QPointF origin;
};

void layOut(const QLabel* label, LabelLayout& out) {
  out.doc.setDefaultFont(label->font());
  // A text document has a margin of its own by default, which would shift every position away from
  // the label's.
  out.doc.setDocumentMargin(0);
  if (label->textFormat() == Qt::PlainText)
    out.doc.setPlainText(label->text());
  else
    out.doc.setHtml(label->text());
  const QRectF area = label->contentsRect();
  out.doc.setTextWidth(area.width());
  const qreal height = out.doc.size().height();
  qreal y = area.top();
  const Qt::Alignment v = label->alignment() & Qt::AlignVertical_Mask;
  // Text that is neither at the bottom nor at the top is centred: 40 high in an area of 100, it
  // starts 30 below the top.
  if (v & Qt::AlignBottom)
    y = area.bottom() - height;
  else if (!(v & Qt::AlignTop))
    y = area.top() + (area.height() - height) / 2;
  out.origin = QPointF(area.left(), y);
}

}  // namespace

qsizetype characterIndexAt(const QLabel* label, const QPointF& point) {
  if (!label) return -1;
  LabelLayout l;
  layOut(label, l);
  // The point is moved into document coordinates first. An exact hit gives -1 beside the text,
  // where a fuzzy one would give the nearest position.
  return l.doc.documentLayout()->hitTest(point - l.origin, Qt::ExactHit);
}

QRectF characterRect(const QLabel* label, qsizetype index) {
  if (!label || index < 0) return {};
  LabelLayout l;
  layOut(label, l);
  const QTextBlock block = l.doc.findBlock(int(index));
  if (!block.isValid() || !block.layout()) return {};
  const int inBlock = int(index) - block.position();
  // A block's length counts its closing separator, which has no rectangle: "abc" has length 4, and
  // only 0 to 2 pass.
  if (inBlock >= block.length() - 1) return {};
  const QTextLine line = block.layout()->lineForTextPosition(inBlock);
  if (!line.isValid()) return {};
  const QRectF blockRect = l.doc.documentLayout()->blockBoundingRect(block);
  // In right-to-left text the next cursor position lies to the left, hence the minimum and the
  // absolute width below.
  const qreal x0 = line.cursorToX(inBlock), x1 = line.cursorToX(inBlock + 1);
  // The line's position is relative to its block, and the block's to the document, so both offsets
  // are added to reach label coordinates.
  return QRectF(std::min(x0, x1), line.y(), std::abs(x1 - x0), line.height())
      .translated(blockRect.topLeft() + l.origin);
}

}  // namespace platform
