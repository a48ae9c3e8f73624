#pragma once
// The output aspect the user picks for a template face swap. It travels with the flow, is
// stored in each history record as its integer raw value, and its name is what analytics
// events carry.

#include <QJsonValue>
#include <QString>

#include <optional>

#include "platform/foundation/JSONDecoder.h"

enum class SizeType { size_1_1 = 0, size_3_4 = 1, size_4_5 = 2, size_9_16 = 3 };

inline int rawValue(SizeType size) { return int(size); }

// 0 to 3; any other value is no size at all.
inline std::optional<SizeType> sizeTypeFromRawValue(qint64 raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return SizeType(raw);
}

// The case's name, as events carry it ("size_9_16").
inline QString name(SizeType size) {
  switch (size) {
    case SizeType::size_1_1:
      return QStringLiteral("size_1_1");
    case SizeType::size_3_4:
      return QStringLiteral("size_3_4");
    case SizeType::size_4_5:
      return QStringLiteral("size_4_5");
    case SizeType::size_9_16:
      return QStringLiteral("size_9_16");
  }
  return {};
}

// Width divided by height of a picture of this size.
inline double aspect(SizeType size) {
  switch (size) {
    case SizeType::size_1_1:
      return 1.0;
    case SizeType::size_3_4:
      return 0.75;
    case SizeType::size_4_5:
      return 0.8;
    case SizeType::size_9_16:
      return 0.5625;
  }
  return 1.0;
}

// Stored as its raw value, a JSON number.
inline QJsonValue toJSONValue(SizeType size) { return QJsonValue(rawValue(size)); }

// Read from its raw value: a quoted number, a fraction or a number outside 0 to 3 fails, and
// with it the record that holds it.
inline bool decodeJSONValue(const platform::JSONValue& value, SizeType& out, platform::JSONDecodeState& state) {
  qint64 raw = 0;
  if (!platform::decodeJSONValue(value, raw, state)) return false;
  const std::optional<SizeType> size = sizeTypeFromRawValue(raw);
  if (!size) {
    if (state.error.isEmpty())
      state.error = QStringLiteral("dataCorrupted at %1: Cannot initialize SizeType from invalid Int value %2")
                        .arg(state.pathText())
                        .arg(raw);
    return false;
  }
  out = *size;
  return true;
}
