#pragma once
// The consent-management service and the platform's tracking-permission prompt.
//
// Consent: an information update tells whether a consent form is required; when it is,
// the form asks the user (a small dialog over the window) and the answer decides whether
// advertisements may be requested. Local runs need no form unless PELLORA_CONSENT_FORM is
// "required"; tests script every step.
//
// Tracking: the authorisation status (not determined until the prompt has been answered),
// the prompt, and an advertising identifier that is stable for this install and all zeros
// unless tracking is authorised.
//
// Reports come later on the main queue, never inside the call, and only while their
// context lives. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/services/CallRecorder.h"

namespace platform {

class ViewController;

class Consent : public QObject, public CallRecorder {
  Q_OBJECT
 public:
  static Consent& shared();

  struct RequestParameters {
    bool tagForUnderAgeOfConsent = false;
  };
  struct Error {
    int code = 0;
    QString localizedDescription;
  };
  using Completion = std::function<void(const std::optional<Error>&)>;

  enum class FormAnswer { AskUser, Accept, Decline };
  struct Script {
    std::optional<Error> infoUpdateError;
    bool formRequired = false;
    FormAnswer answer = FormAnswer::AskUser;
    std::optional<Error> formError;
    qint64 delayMs = 0;
  };

  void requestInfoUpdate(const RequestParameters& parameters, const QObject* context, Completion completion);
  // Shows the form over `from`'s window when the last update said it is required, and
  // completes once it is answered; completes at once (later) when it is not required.
  void loadAndPresentIfRequired(ViewController* from, const QObject* context, Completion completion);
  // After an update: no form needed, or the form accepted.
  bool canRequestAds() const;

  Script& script() { return script_; }
  // Tests: answer the form on screen as the user would; false when none is showing.
  bool answerShowingForm(bool accept);
  void resetForTesting();

 private:
  Consent();
  enum class Status { Unknown, NotRequired, Required, Obtained, Declined };
  void finishForm(bool accept);
  Script script_;
  Status status_ = Status::Unknown;
  QPointer<QWidget> form_;
  BoundContext formAsker_;
  Completion formCompletion_;
};

class TrackingAuthorization : public QObject, public CallRecorder {
  Q_OBJECT
 public:
  enum class Status { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
  static TrackingAuthorization& shared();

  Status status() const { return status_; }
  // Asks the user when the status is not determined (the scripted answer), and reports the
  // status then in force.
  void requestAuthorization(const QObject* context, std::function<void(Status)> completion);
  // As a UUID text: all zeros unless authorised.
  QString advertisingIdentifier() const;
  // `fn` runs on the main queue once the status is determined (at once when it is).
  void whenDetermined(const QObject* context, std::function<void()> fn);

  // Scripting.
  void setStatusForTesting(Status s) { status_ = s; }
  void setAnswerForTesting(Status s) { answer_ = s; }
  void resetForTesting();

 private:
  TrackingAuthorization() = default;
  struct Waiter {
    BoundContext asker;
    std::function<void()> fn;
  };
  Status status_ = Status::NotDetermined;
  Status answer_ = Status::Denied;
  std::vector<Waiter> waiters_;
};

}  // namespace platform
