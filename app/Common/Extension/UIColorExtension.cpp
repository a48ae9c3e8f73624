/*
 * Turns hex texts into QColor and mixes two colours. fromHex drops one leading "#", lets scanHex
 * read the number digit by digit through hexValue, and then picks the component layout from the
 * length of the text. Both failure paths log a line and return black, so a caller gets a usable
 * colour rather than an invalid one.
 */
#include "Common/Extension/UIColorExtension.h"

#include "Core/DebugLog.h"

namespace {

int hexValue(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// The platform scanner's reading of a hex number: blanks skipped, an optional "0x",
// then as many hex digits as there are. Saturates instead of wrapping.
std::optional<quint64> scanHex(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  // The prefix is skipped only when a hex digit follows it: "0x1F" reads 0x1F, while "0xg" reads
  // the single digit 0 and stops at the "x".
  if (i + 1 < text.size() && text.at(i) == QLatin1Char('0') &&
      (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X')) && i + 2 < text.size() &&
      hexValue(text.at(i + 2)) >= 0)
    i += 2;
  quint64 value = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    const int d = hexValue(text.at(i));
    if (d < 0) break;
    any = true;
    // Above 0x0FFFFFFFFFFFFFFF another shift would push bits out, so the value sticks at the
    // maximum and stays there for the remaining digits.
    value = value > (~quint64(0) >> 4) ? ~quint64(0) : (value << 4) | quint64(d);
  }
  if (!any) return std::nullopt;
  return value;
}

}  // namespace

namespace UIColor {

QColor fromHex(const QString& hexString, std::optional<qreal> alpha) {
  // QColor refuses components outside 0...1; the platform clamps them when drawing.
  if (alpha) alpha = qBound(0.0, *alpha, 1.0);
  const qreal fallbackAlpha = alpha.value_or(1.0);
  QString text = hexString;
  if (text.startsWith(QLatin1Char('#'))) text.remove(0, 1);

  const std::optional<quint64> scanned = scanHex(text);
  if (!scanned) {
    debugPrint(QStringLiteral("UIColorExtension - Scan hex error"));
    return QColor::fromRgbF(0, 0, 0, float(fallbackAlpha));
  }
  const quint64 v = *scanned;
  // Dividing by 15 maps F to exactly 1.0 and makes one digit equal to its doubled pair: 8 / 15 is
  // the same as 0x88 / 255.
  auto nibble = [v](int shift) { return float(double((v >> shift) & 0xF) / 15.0); };
  auto byte = [v](int shift) { return float(double((v >> shift) & 0xFF) / 255.0); };

  switch (text.size()) {
    case 3:
      return QColor::fromRgbF(nibble(8), nibble(4), nibble(0), float(fallbackAlpha));
    case 4:
      return QColor::fromRgbF(nibble(12), nibble(8), nibble(4), alpha ? float(*alpha) : nibble(0));
    case 6:
      return QColor::fromRgbF(byte(16), byte(8), byte(0), float(fallbackAlpha));
    case 8:
      return QColor::fromRgbF(byte(24), byte(16), byte(8), alpha ? float(*alpha) : byte(0));
    default:
      debugPrint(QStringLiteral(
          "UIColorExtension - Invalid RGB string, number of characters after '#' should be either 3, 4, 6 or 8"));
      return QColor::fromRgbF(0, 0, 0, float(fallbackAlpha));
  }
}

QColor blended(const QColor& color, const QColor& other, qreal fraction) {
  float r1, g1, b1, a1, r2, g2, b2, a2;
  color.toRgb().getRgbF(&r1, &g1, &b1, &a1);
  other.toRgb().getRgbF(&r2, &g2, &b2, &a2);
  const float t = float(fraction);
  // A fraction of 0.25 takes 1.0 toward 0.0 to 0.75; a fraction outside 0...1 overshoots and is
  // cut back by the clamp.
  auto mix = [t](float a, float b) { return qBound(0.0f, (1 - t) * a + t * b, 1.0f); };
  return QColor::fromRgbF(mix(r1, r2), mix(g1, g2), mix(b1, b2), a1);
}

}  // namespace UIColor
