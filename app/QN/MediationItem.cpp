/*
 * Turns the variant maps of a parsed JSON text into placement records. The helpers check a value's
 * stored type before they read it, so nothing is converted from one JSON type to another. Each
 * fromJson fills its own level and hands the nested object down, from item to bean to ad.
 */
#include "QN/MediationItem.h"

namespace {

// A missing key gives an invalid variant, which fails the same type check as a number or a
// Boolean, so all of these read as empty text.
QString text(const QVariantMap& o, const char* key) {
  const QVariant v = o.value(QString::fromLatin1(key));
  return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

// Whole numbers count as well as doubles, but a text such as "0.5" or a Boolean gives the
// fallback.
double number(const QVariantMap& o, const char* key, double fallback) {
  const QVariant v = o.value(QString::fromLatin1(key));
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return v.toDouble();
    default:
      return fallback;
  }
}

// A list of texts; a list holding anything else is of another type, so the default.
QStringList texts(const QVariantMap& o, const char* key) {
  const QVariant v = o.value(QString::fromLatin1(key));
  if (v.metaType().id() != QMetaType::QVariantList) return {};
  QStringList out;
  for (const QVariant& item : v.toList()) {
    // One wrong entry discards those already collected: ["main", 3] gives an empty list, not
    // ["main"].
    if (item.metaType().id() != QMetaType::QString) return {};
    out.append(item.toString());
  }
  return out;
}

// The empty map lets the caller run the nested fromJson unconditionally; every field there then
// takes its default.
QVariantMap object(const QVariantMap& o, const char* key) {
  const QVariant v = o.value(QString::fromLatin1(key));
  return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap{};
}

}  // namespace

MediationAd MediationAd::fromJson(const QVariantMap& o) {
  MediationAd ad;
  ad.platform_type = text(o, "platform_type");
  ad.price = number(o, "price", 0);
  ad.price_precision = text(o, "price_precision");
  ad.format = text(o, "format");
  ad.platform = text(o, "platform");
  ad.id = text(o, "id");
  ad.banner_size = text(o, "banner_size");
  return ad;
}

MediationBean MediationBean::fromJson(const QVariantMap& o) {
  MediationBean bean;
  bean.mediation_ad = MediationAd::fromJson(object(o, "mediation_ad"));
  return bean;
}

MediationItem MediationItem::fromJson(const QVariantMap& o) {
  MediationItem item;
  item.type = text(o, "type");
  item.show_scene = texts(o, "show_scene");
  item.request_scene = texts(o, "request_scene");
  item.key = text(o, "key");
  item.mediation = MediationBean::fromJson(object(o, "mediation"));
  return item;
}
