#pragma once
// Install attribution: configures the attribution service with the application's keys and
// the device identifier, starts it at every activation once a network path exists, and when
// the install's conversion data arrives keeps it and forces a configuration request that
// carries it (owed until a running request ends). When the configuration calls the
// conversion complete, the work ends; an organic new install whose data came only once
// starts the service once more instead. Main thread only.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "QN/IQNConversionMgrListener.h"
#include "QN/QNOberver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/Attribution.h"

class QNConfigMgr;

class QNConversionMgr : public QObject,
                        public QNOberver<IQNConversionMgrListener>,
                        public platform::AttributionDelegate {
 public:
  static QNConversionMgr& shared();
  // The shared configuration client unless a test gives another.
  explicit QNConversionMgr(QNConfigMgr* config = nullptr);
  ~QNConversionMgr() override;
  QNConversionMgr(const QNConversionMgr&) = delete;
  QNConversionMgr& operator=(const QNConversionMgr&) = delete;

  // After every configuration request, whatever its outcome.
  virtual void onRequestConfigComplete(const platform::Notification& notification);
  // The conversion data names an organic install.
  virtual bool isOrganic() const;
  // Once, at launch: configures the service when the information file has both keys.
  virtual void setup();
  // Starts the service (it waits up to a minute for the tracking answer).
  virtual void start();

  void onConversionReceived(const QVariantMap& data);
  void onConversionFailed(const QString& error);
  // Every activation: at the first usable network path, start.
  void applicationDidBecomeActive(const platform::Notification& notification);

  void onConversionDataSuccess(const QVariantMap& conversionInfo) override { onConversionReceived(conversionInfo); }
  void onConversionDataFail(const QString& localizedDescription) override { onConversionFailed(localizedDescription); }

  // The attribution service's field naming how the install came.
  static inline const QString kInstallStatusKey = QStringLiteral("install_status");

  bool mIsConversionComplete = false;       // written by every parsed configuration
  bool mIsNeedRequestConfig = false;        // data came during a request: a forced one is owed
  bool mIsConversionRequestConfig = false;  // a request carrying the data has been forced
  qint64 mInitStartTime = 0;                // ms since 1970, the last start of the service
  QNConfigMgr* mConfigMgr;
  QVariantMap mConversionData;  // the latest conversion data, sent with configuration requests
  int conversionTimes = 0;      // deliveries in this process
  bool mHasStart = false;

 private:
  void forceRequestConfig();
  bool activationObserved_ = false;
};
