/*
 * Restyles its by-value text parameter as a whole and returns it.
 */
#include "Common/Extension/NSAttributedStringExtension.h"

namespace NSAttributedString {

platform::AttributedString withLineSpacing(platform::AttributedString text, const QFont& font,
                                           const QColor& color, std::optional<Qt::Alignment> alignment) {
  text.setFont(font);
  platform::ParagraphStyle style;
  if (!text.isEmpty()) {
    if (auto existing = text.attributesAt(0).paragraphStyle) style = *existing;
  }
  // A 15 point font gets a spacing of 3. Other settings of a style found in the text are kept,
  // except an alignment that the caller replaces.
  style.lineSpacing = platform::fontPointSize(font) * 0.2;
  if (alignment) style.alignment = *alignment;
  text.setParagraphStyle(style);
  text.setColor(color);
  return text;
}

}  // namespace NSAttributedString
