#include "platform/foundation/JSONDecoder.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace platform {

QString jsonKindName(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
      return QStringLiteral("null");
    case QJsonValue::Bool:
      return QStringLiteral("a boolean");
    case QJsonValue::Double:
      return QStringLiteral("a number");
    case QJsonValue::String:
      return QStringLiteral("a string");
    case QJsonValue::Array:
      return QStringLiteral("an array");
    case QJsonValue::Object:
      return QStringLiteral("an object");
    case QJsonValue::Undefined:
      break;
  }
  return QStringLiteral("nothing");
}

QString JSONDecodeState::pathText() const {
  QString text;
  for (const QString& step : path) {
    if (!text.isEmpty() && !step.startsWith(QLatin1Char('['))) text += QLatin1Char('.');
    text += step;
  }
  return text.isEmpty() ? QStringLiteral("(root)") : text;
}

bool JSONDecodeState::typeMismatch(const char* expected, const QJsonValue& found) {
  if (error.isEmpty())
    error = QStringLiteral("typeMismatch at %1: expected %2 but found %3 instead")
                .arg(pathText(), QLatin1String(expected), jsonKindName(found));
  return false;
}

bool JSONDecodeState::keyNotFound(QLatin1StringView key) {
  if (error.isEmpty())
    error = QStringLiteral("keyNotFound at %1: no value associated with key \"%2\"").arg(pathText(), key);
  return false;
}

bool JSONDecodeState::valueNotFound(const char* expected) {
  if (error.isEmpty())
    error = QStringLiteral("valueNotFound at %1: expected %2 but found null instead")
                .arg(pathText(), QLatin1String(expected));
  return false;
}

bool decodeJSONValue(const QJsonValue& value, qint64& out, JSONDecodeState& state) {
  if (!value.isDouble()) return state.typeMismatch("an integer", value);
  // toInteger answers only for a whole number that fits; two defaults tell a real
  // answer from the fallback.
  const qint64 a = value.toInteger(0);
  const qint64 b = value.toInteger(1);
  if (a != b) {
    if (state.error.isEmpty())
      state.error = QStringLiteral("dataCorrupted at %1: the number %2 does not fit a 64-bit integer")
                        .arg(state.pathText(), QString::number(value.toDouble(), 'g', 17));
    return false;
  }
  out = a;
  return true;
}

bool decodeJSONValue(const QJsonValue& value, QString& out, JSONDecodeState& state) {
  if (!value.isString()) return state.typeMismatch("a string", value);
  out = value.toString();
  return true;
}

bool decodeJSONValue(const QJsonValue& value, bool& out, JSONDecodeState& state) {
  if (!value.isBool()) return state.typeMismatch("a boolean", value);
  out = value.toBool();
  return true;
}

bool decodeJSONValue(const QJsonValue& value, double& out, JSONDecodeState& state) {
  if (!value.isDouble()) return state.typeMismatch("a number", value);
  out = value.toDouble();
  return true;
}

bool parseJSONDocument(QByteArrayView utf8, QJsonValue& out, JSONDecodeState& state) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(utf8.toByteArray(), &error);
  if (error.error != QJsonParseError::NoError || doc.isNull()) {
    state.error = QStringLiteral("dataCorrupted: the given data was not valid JSON (%1 at offset %2)")
                      .arg(error.errorString())
                      .arg(error.offset);
    return false;
  }
  out = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
  return true;
}

}  // namespace platform
