#pragma once
// The kind of a generated result, stored with each history record as its text.

#include <QString>

#include <optional>

#include "platform/foundation/JSONDecoder.h"

enum class ResultType { faceSwap, aiBaby, ageChanger };

inline QString rawValue(ResultType type) {
  switch (type) {
    case ResultType::faceSwap:
      return QStringLiteral("faceSwap");
    case ResultType::aiBaby:
      return QStringLiteral("aiBaby");
    case ResultType::ageChanger:
      return QStringLiteral("ageChanger");
  }
  return {};
}

// Any other text is no kind at all.
inline std::optional<ResultType> resultTypeFromRawValue(const QString& raw) {
  for (const ResultType t : {ResultType::faceSwap, ResultType::aiBaby, ResultType::ageChanger})
    if (rawValue(t) == raw) return t;
  return std::nullopt;
}

// Stored as its text; any other text, or another JSON type, fails the record that holds it.
inline bool decodeJSONValue(const platform::JSONValue& value, ResultType& out, platform::JSONDecodeState& state) {
  QString raw;
  if (!platform::decodeJSONValue(value, raw, state)) return false;
  const std::optional<ResultType> type = resultTypeFromRawValue(raw);
  if (!type) {
    if (state.error.isEmpty())
      state.error = QStringLiteral("dataCorrupted at %1: Cannot initialize ResultType from invalid String value %2")
                        .arg(state.pathText(), raw);
    return false;
  }
  out = *type;
  return true;
}
