#pragma once
// The kind of a generated result, stored with each history record as its text.

#include <QString>

#include <optional>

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
