#pragma once
// The remote configuration client: fetches the configuration from configuration server 0,
// keeps the last good reply text in the user defaults, and hands each parsed configuration
// to its readers (A/B record, application settings, advertising placements, attribution
// flag, country of the public address). Requests are rate-limited by a one-hour protect
// time, run one at a time, and each finished request is announced by
// "config_update_notification".

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "Core/UtilsHttp.h"

namespace platform {
struct Notification;
}

// Posted on the main thread after every request that was sent, with userInfo
// {"success": true} when its reply was taken as the configuration, false otherwise.
inline const QString kConfigUpdateNotification = QStringLiteral("config_update_notification");

// A QObject so that replies are bound to it: those still travelling when an instance goes
// away (a test's) are dropped.
class QNConfigMgr : public QObject {
 public:
  using Poster = UtilsHttp::Poster;

  static inline const QString KEY_CONFIG = QStringLiteral("qn_key_config");
  static constexpr qint64 CONFIG_PROTECT_TIME = 3600000;
  static inline const QString KEY_LAST_REQUEST_TIME = QStringLiteral("qn_key_last_request_time");
  static inline const QString KEY_REQUEST_NEW = QStringLiteral("key_request_new");
  static constexpr int VALUE_INT_CONFIG_TYPE_CONFIG = 0;
  static constexpr int VALUE_INT_CONFIG_TYPE_ATTRIBUTION = 1;
  static constexpr int VALUE_INT_CONFIG_TYPE_ATTRIBUTION_CONFIG = 2;
  static constexpr int VALUE_INT_CONFIG_TYPE_EVENT = 3;
  static constexpr int VALUE_INT_CONFIG_TYPE_EVENT_CONFIG = 4;

  static QNConfigMgr& shared();
  // `poster` sends the body to the address and calls back once on the main queue, unless
  // the context it is given is gone; the server client's enveloped post unless a test
  // gives another.
  explicit QNConfigMgr(Poster poster = UtilsHttp::post);

  // Skipped without a word while the protect time runs (unless forced) or a request is in
  // flight (forced ones too); otherwise the outcome comes as kConfigUpdateNotification.
  void requestConfig(int type, bool force, const QString& tag);
  // Distributes a configuration text. False for an empty text or one that is not a JSON
  // object (then only the kept A/B record is applied again).
  bool parseConfig(const QString& text);
  // The configuration text the previous run kept, when a reply of that text would be taken
  // now; otherwise it is dropped from the settings (an earlier build kept larger ones, which
  // every launch then parsed) and the text is empty.
  QString cachedConfig();
  // The request body.
  QVariantMap configParams(int type) const;

  // The outcome a kConfigUpdateNotification carries.
  static bool isSuccess(const platform::Notification& notification);

  bool mIsConfigLoaded = false;   // a configuration, cached or fresh, has been parsed
  bool mIsConfigLoading = false;  // a request is in flight
  QVariantMap mAppConfig;         // the reply's "config" object
  qint64 mServerTime = 0;         // the reply's "server_time"

 private:
  void onResponse(const HttpResponse& response, qint64 startMs);
  void applyAbTest(const QVariantMap& reply);

  Poster poster_;
};
