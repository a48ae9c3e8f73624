#pragma once
// The consent-management service and the tracking-permission prompt. On this machine
// there is no regulated region and no tracking identifier: the consent form is never
// required, ads may be requested, and tracking is reported as not determined until
// asked, then denied (no advertising identifier exists here). Reports are asynchronous.

#include <functional>

class QObject;

#include "platform/services/CallRecorder.h"

namespace platform {

class Consent : public CallRecorder {
 public:
  static Consent& shared();
  enum class FormStatus { Unknown, Required, NotRequired };

  // Completions come on the main queue, dropped when `context` is gone by then.
  void requestInfoUpdate(const QObject* context, std::function<void(bool ok)> completion);
  // Presents the form when it is required; completion once dismissed (or at once when not).
  void loadAndPresentIfRequired(const QObject* context, std::function<void(bool ok)> completion);
  bool canRequestAds() const { return canRequestAds_; }
  FormStatus formStatus() const { return formStatus_; }

  // Tests and local runs.
  void setFormRequiredForTesting(bool r) { formStatus_ = r ? FormStatus::Required : FormStatus::NotRequired; }
  void setCanRequestAdsForTesting(bool c) { canRequestAds_ = c; }

 private:
  FormStatus formStatus_ = FormStatus::NotRequired;
  bool canRequestAds_ = true;
};

class TrackingAuthorization : public CallRecorder {
 public:
  enum class Status { NotDetermined, Restricted, Denied, Authorized };
  static TrackingAuthorization& shared();
  Status status() const { return status_; }
  void requestAuthorization(const QObject* context, std::function<void(Status)> completion);
  // The advertising identifier: all zeros unless authorised.
  QString advertisingIdentifier() const { return QStringLiteral("00000000-0000-0000-0000-000000000000"); }
  void setAnswerForTesting(Status s) { answer_ = s; }

 private:
  Status status_ = Status::NotDetermined;
  Status answer_ = Status::Denied;
};

}  // namespace platform
