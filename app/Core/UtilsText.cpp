#include "Core/UtilsText.h"

#include <QCryptographicHash>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

#include "Core/DebugLog.h"
#include "platform/foundation/Bundle.h"

QString appVersionText() {
  const QVariant v = platform::Bundle::main().infoValue(QStringLiteral("CFBundleShortVersionString"));
  // Only a missing (or non-text) version gives the empty text; a present one, even empty,
  // keeps its "v" prefix.
  const bool present = v.typeId() == QMetaType::QString;
  const QString version = present ? v.toString() : QString();
  debugPrint(QStringLiteral("应用版本号为: ") + version);
  return present ? QStringLiteral("v") + version : QString();
}

QStringList splitJSONObjects(const QString& text) {
  // The object being collected is always the text from its opening brace on, so it is
  // taken in one piece when it closes rather than copied character by character: a chat
  // block may be a megabyte long.
  QStringList result;
  qsizetype start = 0;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (qsizetype i = 0, n = text.size(); i < n; ++i) {
    const QChar c = text.at(i);
    if (inString) {
    } else if (c == QLatin1Char('{')) {
      if (depth == 0) start = i;
      ++depth;
    } else if (c == QLatin1Char('}')) {
      // A stray "}" between objects must not push the depth below zero: that would hide
      // every later object of the stream.
      if (depth > 0 && --depth == 0) {
        const QStringView object = QStringView(text).mid(start, i - start + 1);
        QJsonParseError error;
        QJsonDocument::fromJson(object.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) result.append(object.toString());
      }
    }
    if (c == QLatin1Char('"') && !escaped) inString = !inString;
    escaped = c == QLatin1Char('\\') ? !escaped : false;
  }
  return result;
}

QString sha256Hex(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

qreal textWidth(const QFont& font, const QString& text) {
  return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

QSize wrappedTextSize(const QFont& font, const QString& text, int maxWidth) {
  constexpr int kUnbounded = 1 << 24;
  const QFontMetrics metrics(font);
  const QRect oneLine = metrics.boundingRect(QRect(0, 0, kUnbounded, kUnbounded), Qt::AlignCenter, text);
  const int width = std::max(1, std::min(maxWidth, oneLine.width() + 1));
  const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, kUnbounded), Qt::AlignCenter | Qt::TextWordWrap, text);
  return QSize(width, wrapped.height());
}
