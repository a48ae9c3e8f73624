#pragma once
// The privacy steps before personalised advertising, once per launch: the consent
// information, the consent form when the consent service requires one, the start of the
// mediation service when advertisements may be requested (or when the consent steps
// fail), then the tracking-permission prompt when it has not been answered yet. Every step
// goes to the event log. Nothing waits for the outcome. Main thread only.

#include <QObject>
#include <QString>

#include <optional>

#include "platform/services/Consent.h"

class QNMediationMgr;

class UMPMgr : public QObject {
 public:
  static UMPMgr& shared();
  // The shared mediation manager unless a test gives another.
  explicit UMPMgr(QNMediationMgr* mediation = nullptr);

  virtual void start();
  virtual void logEnd(bool success, const QString& reason, bool canRequestAds);

  void onConsentInfoUpdated(const std::optional<platform::Consent::Error>& error);
  void onConsentFormDone(const std::optional<platform::Consent::Error>& error);
  void onTrackingAuthorization(platform::TrackingAuthorization::Status status);
  void requestTrackingIfNeeded();

  qint64 startTime = 0;  // ms since 1970, the last start

 private:
  void onError(const platform::Consent::Error& error);
  QNMediationMgr& mediation() const;
  QNMediationMgr* mediation_;
};
