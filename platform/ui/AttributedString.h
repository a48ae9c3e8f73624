#pragma once
// Styled text: runs of text, each with an optional font, colour and paragraph style, shown
// in labels as escaped rich text (the text itself is never read as markup).

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QLabel;

namespace platform {

struct ParagraphStyle {
  qreal lineSpacing = 0;  // extra points between lines
  std::optional<Qt::Alignment> alignment;
  bool operator==(const ParagraphStyle&) const = default;
};

struct TextAttributes {
  std::optional<QFont> font;
  std::optional<QColor> color;
  std::optional<ParagraphStyle> paragraphStyle;
  bool isEmpty() const { return !font && !color && !paragraphStyle; }
};

class AttributedString {
 public:
  struct Run {
    QString text;
    TextAttributes attributes;
  };

  AttributedString() = default;
  explicit AttributedString(const QString& text, const TextAttributes& attributes = {});

  QString string() const;
  qsizetype length() const;
  bool isEmpty() const { return length() == 0; }
  const QList<Run>& runs() const { return runs_; }

  // The attributes of the character at `index` (none past the end).
  TextAttributes attributesAt(qsizetype index) const;

  AttributedString& append(const AttributedString& other);
  AttributedString& append(const QString& text, const TextAttributes& attributes = {});

  // Over the whole length.
  void setFont(const QFont& font);
  void setColor(const QColor& color);
  void setParagraphStyle(const ParagraphStyle& style);

  // Rich text for a label: one paragraph in the first run's paragraph style.
  QString toHtml() const;

 private:
  QList<Run> runs_;
};

// Shows `text` in `label` as rich text, aligned as its paragraph style says.
void setAttributedText(QLabel* label, const AttributedString& text);

// The character of the label's text laid out at `point` (label coordinates), or -1 where
// there is none; the text is laid out as the label shows it, in its contents rectangle.
qsizetype characterIndexAt(const QLabel* label, const QPointF& point);
// Where the character at `index` of the label's text lies, in label coordinates; empty
// when the index names none.
QRectF characterRect(const QLabel* label, qsizetype index);

// The point size of a font whichever unit it was given in (a pixel is a point here).
qreal fontPointSize(const QFont& font);

}  // namespace platform
