#pragma once
// The placements of the remote configuration's "mediation" list, read by a hand-written
// mapper: each field comes from the JSON key of its own name, and a key that is missing or
// holds another JSON type leaves the field at its default. Reading never fails.

#include <QString>
#include <QStringList>
#include <QVariantMap>

// One ad unit of the mediation service.
struct MediationAd {
  QString platform_type;
  double price = 0;
  QString price_precision;
  QString format;  // an AD_FORMAT raw text
  QString platform;
  QString id;           // the ad unit identifier
  QString banner_size;  // "banner" for the standard banner, else the 300 x 250 rectangle

  static MediationAd fromJson(const QVariantMap& o);
};

// The holder of a placement's one ad unit.
struct MediationBean {
  MediationAd mediation_ad;

  static MediationBean fromJson(const QVariantMap& o);
};

// One placement.
struct MediationItem {
  QString type;
  QStringList show_scene;     // where it may be shown
  QStringList request_scene;  // where it may be loaded
  QString key;
  MediationBean mediation;

  static MediationItem fromJson(const QVariantMap& o);
};
