/*
 * Keeps the A/B record and builds its tag, and reads JSON numbers as strict integers. parse() and
 * tag() take the same mutex, so a tag is never put together from a half-written record.
 */
#include "QN/QNABTest.h"

#include <cmath>
#include <limits>

#include "Core/DeviceIdentity.h"

QNABTest& QNABTest::shared() {
  static QNABTest& record = [] () -> QNABTest& {
    static QNABTest instance;
    // Runs once, inside the initialiser of the static reference. The instance is static too, so
    // the callback can use it without a capture.
    setAbTestTagSource([] { return instance.tag(); });
    return instance;
  }();
  return record;
}

std::optional<qint64> jsonInteger(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
      return value.toLongLong();
    case QMetaType::ULongLong: {
      const qulonglong v = value.toULongLong();
      // A larger value would turn negative in the cast below, so it counts as no integer.
      if (v > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
      return qint64(v);
    }
    case QMetaType::Double: {
      // The JSON reader keeps 12.0 as a double; it is still the integer 12.
      const double d = value.toDouble();
      // The limit lies below 2^53, about 9.007e15, up to which a double holds every integer
      // exactly. So 12.5, NaN and 1e16 are all refused.
      if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
      return qint64(d);
    }
    default:
      return std::nullopt;
  }
}

void QNABTest::parse(const std::optional<QVariantMap>& dictionary) {
  if (!dictionary) return;
  std::lock_guard lock(mutex_);
  // A missing or non-integral version is stored as -1.
  mAppVersion = jsonInteger(dictionary->value(QStringLiteral("app_version"))).value_or(-1);
  // A record meant for another build changes only the version.
  if (mAppVersion != appBuildNumber()) return;
  const QVariant key = dictionary->value(QStringLiteral("key"));
  mKey = key.metaType().id() == QMetaType::QString ? key.toString() : QString();
  mIndex = jsonInteger(dictionary->value(QStringLiteral("index"))).value_or(-1);
}

QString QNABTest::tag() const {
  std::lock_guard lock(mutex_);
  // Without this check an unset record would give "_-1_-1"; key "a", version 7 and index 2 give
  // "a_7_2".
  if (mKey.isEmpty()) return {};
  return mKey + QLatin1Char('_') + QString::number(mAppVersion) + QLatin1Char('_') + QString::number(mIndex);
}
