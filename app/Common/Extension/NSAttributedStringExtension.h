#pragma once
// The house text style: a font, a colour and a line spacing of a fifth of the font size.

#include <optional>

#include "platform/ui/AttributedString.h"

namespace NSAttributedString {

// `text` with `font` and `color` over its whole length and a paragraph style (a copy of
// the one at its first character, or a new one) whose line spacing is 0.2 x the font's
// point size and whose alignment is `alignment` when one is given. An empty text stays
// empty, with nothing added.
platform::AttributedString withLineSpacing(platform::AttributedString text, const QFont& font,
                                           const QColor& color,
                                           std::optional<Qt::Alignment> alignment = std::nullopt);

}  // namespace NSAttributedString
