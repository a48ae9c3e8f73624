#pragma once
// The install-attribution service: configured with a developer key, a store id and a
// customer user id; started at each activation; it may later report conversion data.
// Here it records the calls and reports an organic install when started the first time.

#include <QString>
#include <QVariantMap>

#include <functional>

#include "platform/services/CallRecorder.h"

namespace platform {

class Attribution : public CallRecorder {
 public:
  static Attribution& shared();
  void configure(const QString& devKey, const QString& appId, const QString& customerUserId);
  bool isConfigured() const { return configured_; }
  void waitForTrackingAuthorization(int timeoutSeconds) { record(QString("waitForATT:%1").arg(timeoutSeconds)); }
  QString installationId() const;
  void start();
  struct Event {
    QString name;
    QVariantMap values;
  };
  void logEvent(const QString& name, const QVariantMap& values = {});
  QList<Event> loggedEvents() const;
  void clearEvents();
  // The delegate's conversion-data callback.
  std::function<void(const QVariantMap&)> onConversionDataSuccess;
  std::function<void(const QString&)> onConversionDataFail;
  // Tests: hand conversion data to the delegate as the service would.
  void deliverConversionDataForTesting(const QVariantMap& data);

 private:
  bool configured_ = false;
  bool reported_ = false;
  mutable QMutex eventsMutex_;
  QList<Event> events_;
};

}  // namespace platform
