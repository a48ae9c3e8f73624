#pragma once
// Colours written as hex texts, and the blend used for pressed states.
//
// The digit order is the house one, red-green-blue then alpha ("#RRGGBBAA", "#RGBA"),
// not QColor's "#AARRGGBB": every colour of the application goes through fromHex.

#include <QColor>
#include <QString>

#include <optional>

namespace UIColor {

// "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" (the "#" is optional). `alpha`, when given,
// overrides the text's alpha digits; absent, the alpha is the digits' or 1. A text that
// does not scan as hex, or has another length, gives black with that alpha and writes a
// console line. Like the platform scanner it skips leading blanks and stops at the first
// non-hex character, but the length checked is the whole text's: "12345z" is 0x012345.
QColor fromHex(const QString& hexString, std::optional<qreal> alpha = std::nullopt);

// Red, green and blue moved by `fraction` toward `other`; the alpha stays the receiver's.
QColor blended(const QColor& color, const QColor& other, qreal fraction);

}  // namespace UIColor
