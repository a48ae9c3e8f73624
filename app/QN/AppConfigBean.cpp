/*
 * Builds the typed settings from a loosely typed map, starting from the defaults and overwriting
 * only fields whose value has the right type.
 */
#include "QN/AppConfigBean.h"

#include "QN/QNABTest.h"

namespace {
// Booleans and numeric strings fail here, though QVariant would convert both to a double.
bool isNumber(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
      return true;
    default:
      return false;
  }
}
}  // namespace

AppConfigBean AppConfigBean::fromMap(const QVariantMap& map) {
  AppConfigBean bean;
  // Presence is tested, not the value, so a stored 0 replaces 3000.
  if (auto v = jsonInteger(map.value(QStringLiteral("splash_control")))) bean.splash_control = *v;
  if (const QVariant v = map.value(QStringLiteral("splash_timeout")); isNumber(v)) bean.splash_timeout = v.toDouble();
  if (const QVariant v = map.value(QStringLiteral("main_score_plan")); v.metaType().id() == QMetaType::Bool)
    bean.main_score_plan = v.toBool();
  if (const QVariant v = map.value(QStringLiteral("first_splash")); v.metaType().id() == QMetaType::Bool)
    bean.first_splash = v.toBool();
  return bean;
}
