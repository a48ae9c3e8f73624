#pragma once
// The install-attribution service: configured with a developer key, the store id of the
// application and a customer user id; started at each activation. After each start it
// tells its delegate the install's conversion data (or a failure), once the tracking
// prompt has been answered or the tracking wait has run out; a later start delivers again.
// The data's install-status field is "install_status": "Organic" for an organic install.
// It also keeps its own id of this installation and records the events it is sent.
//
// The delegate is held weakly and told on the main queue; delays run on the shared
// scheduler. Calls on the main thread, except logEvent (any thread).

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <optional>

#include "platform/services/CallRecorder.h"
#include "platform/ui/WeakDelegate.h"

namespace platform {

class AttributionDelegate : public DelegateTarget {
 public:
  virtual void onConversionDataSuccess(const QVariantMap& conversionInfo) = 0;
  virtual void onConversionDataFail(const QString& localizedDescription) = 0;
};

class Attribution : public QObject, public CallRecorder {
  Q_OBJECT
 public:
  static Attribution& shared();

  void setDevKey(const QString& key);
  void setAppleAppID(const QString& id);
  void setCustomerUserID(const QString& id);
  void setDelegate(AttributionDelegate* d) { delegate_ = d; }
  // The service's own id of this installation: made once, kept for the install.
  QString attributionUserId() const;
  // How long a start waits for the tracking prompt's answer before it reports.
  void waitForTrackingAuthorization(int timeoutSeconds);
  // Needs the developer key and the store id; otherwise it only records the call.
  void start();

  struct Event {
    QString name;
    QVariantMap values;
  };
  void logEvent(const QString& name, const QVariantMap& values = {});
  QList<Event> loggedEvents() const;
  void clearEvents();

  // ---- scripting ----
  // What one start reports: conversion data, or a failure with this description.
  struct Outcome {
    std::optional<QVariantMap> payload;
    QString error;
    qint64 delayMs = 200;  // after the tracking wait
    static Outcome data(QVariantMap payload, qint64 delayMs = 200);
    static Outcome failure(QString description, qint64 delayMs = 200);
  };
  // The next starts report these, in order; then an organic install's data.
  void queueOutcome(const Outcome& outcome);
  // Tests: the delegate is told `outcome` later on the main queue, as after a start.
  void deliverForTesting(const Outcome& outcome);
  void resetForTesting();

 private:
  Attribution() = default;
  void deliver(const Outcome& outcome);
  QString devKey_;
  QString appId_;
  QString customerUserId_;
  int waitSeconds_ = 0;
  int starts_ = 0;
  WeakDelegate<AttributionDelegate> delegate_;
  std::deque<Outcome> outcomes_;
  mutable QMutex eventsMutex_;
  QList<Event> events_;
};

}  // namespace platform
