#pragma once
// Install attribution: configures the attribution service with the application's keys
// and the device identifier, starts it at every activation once a network path exists,
// and forces a fresh configuration request carrying the conversion data when it arrives.

#include <QString>
#include <QVariantMap>

class QNConversionMgr {
 public:
  static QNConversionMgr& shared();
  QNConversionMgr();
  ~QNConversionMgr();

  void setup();
  void start();

  QVariantMap mConversionData;       // the service's conversion payload, empty until it arrives
  bool mIsConversionComplete = false;  // written by the configuration parse
  int conversionTimes = 0;

 private:
  void onConversionDataSuccess(const QVariantMap& data);
  bool mIsSetup = false;
  bool mIsConfigured = false;
  bool mWaitingForConfig = false;
  qint64 mInitStartTime = 0;
};
