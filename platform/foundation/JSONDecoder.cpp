/*
 * Checks parsed JSON values against the C++ type a record asks for and turns a mismatch into a
 * readable error. The text is parsed first, then the overloads convert one value each, returning
 * false and leaving the output untouched on failure. They share a state that holds the path walked
 * so far and the first error; a failing step leaves its path entry in place, so the message can
 * name the spot.
 */
#include "platform/foundation/JSONDecoder.h"

#include <cmath>

namespace platform {

QString jsonKindName(const JSONValue& value) {
  switch (value.type()) {
    case JSONValue::Type::Null:
      return QStringLiteral("null");
    case JSONValue::Type::Bool:
      return QStringLiteral("a boolean");
    case JSONValue::Type::Number:
      return QStringLiteral("a number");
    case JSONValue::Type::String:
      return QStringLiteral("a string");
    case JSONValue::Type::Array:
      return QStringLiteral("an array");
    case JSONValue::Type::Object:
      return QStringLiteral("an object");
    case JSONValue::Type::Undefined:
      break;
  }
  return QStringLiteral("nothing");
}

// The steps items, index 2 and id read as "items[2].id"; an element of a root array starts without
// a dot, as in "[0].id".
QString JSONDecodeState::pathText() const {
  QString text;
  for (const Step& step : path) {
    if (step.index >= 0) {
      text += QStringLiteral("[%1]").arg(step.index);
      continue;
    }
    if (!text.isEmpty()) text += QLatin1Char('.');
    text += step.key;
  }
  return text.isEmpty() ? QStringLiteral("(root)") : text;
}

bool JSONDecodeState::typeMismatch(const char* expected, const JSONValue& found) {
  // The first failure is kept. One arg() call fills in all texts at once, so a "%2" inside a
  // member name is not taken for a marker.
  if (error.isEmpty())
    error = QStringLiteral("typeMismatch at %1: expected %2 but found %3 instead")
                .arg(pathText(), QLatin1String(expected), jsonKindName(found));
  return false;
}

// The container reports this before it adds the key to the path, so the path names the object that
// lacks the member.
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

bool decodeJSONValue(const JSONValue& value, qint64& out, JSONDecodeState& state) {
  if (!value.isNumber()) return state.typeMismatch("an integer", value);
  if (value.isInteger()) {
    out = value.toInteger();
    return true;
  }
  // A number written otherwise reads as an integer when it is a whole one that fits
  // ("2.0", "1e3"), as the platform's decoder has it.
  const double d = value.toDouble();
  // The lower bound is -2^63, which fits; the upper is 2^63, one past the largest qint64, hence
  // the >=. Both are exact as doubles. 2.5 differs from its truncation 2 and is refused. The check
  // must precede the cast, which is undefined for a value out of range.
  if (d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
    if (state.error.isEmpty())
      state.error = QStringLiteral("dataCorrupted at %1: the number %2 does not fit a 64-bit integer")
                        .arg(state.pathText(), QString::number(d, 'g', 17));
    return false;
  }
  out = qint64(d);
  return true;
}

bool decodeJSONValue(const JSONValue& value, QString& out, JSONDecodeState& state) {
  if (!value.isString()) return state.typeMismatch("a string", value);
  out = value.toString();
  return true;
}

bool decodeJSONValue(const JSONValue& value, bool& out, JSONDecodeState& state) {
  if (!value.isBool()) return state.typeMismatch("a boolean", value);
  out = value.toBool();
  return true;
}

// Numbers stored as integers are accepted too; past 2^53 they may be rounded.
bool decodeJSONValue(const JSONValue& value, double& out, JSONDecodeState& state) {
  if (!value.isNumber()) return state.typeMismatch("a number", value);
  out = value.toDouble();
  return true;
}

std::optional<JSONDocument> parseJSONDocument(const QByteArray& utf8, JSONDecodeState& state) {
  QString reason;
  std::optional<JSONDocument> document = JSONDocument::parse(utf8, &reason);
  if (!document) state.error = QStringLiteral("dataCorrupted: the given data was not valid JSON (%1)").arg(reason);
  return document;
}

std::optional<JSONDocument> parseJSONDocument(QByteArrayView utf8, JSONDecodeState& state) {
  return parseJSONDocument(utf8.toByteArray(), state);
}

}  // namespace platform
