#include "platform/ui/AttributedString.h"

#include <QFontMetricsF>
#include <QLabel>

namespace platform {

AttributedString::AttributedString(const QString& text, const TextAttributes& attributes) {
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
  for (Run& r : runs_) r.attributes.font = font;
}
void AttributedString::setColor(const QColor& color) {
  for (Run& r : runs_) r.attributes.color = color;
}
void AttributedString::setParagraphStyle(const ParagraphStyle& style) {
  for (Run& r : runs_) r.attributes.paragraphStyle = style;
}

qreal fontPointSize(const QFont& font) {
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
  if (first.paragraphStyle && first.paragraphStyle->alignment)
    label->setAlignment(*first.paragraphStyle->alignment | (label->alignment() & Qt::AlignVertical_Mask));
  label->setText(text.toHtml());
}

}  // namespace platform
