/*
 * Holds two scripted status machines, one for consent and one for tracking. A status changes
 * inside the call that decides it, while completions go through later() to the main queue, so a
 * caller can already read the new status before its completion runs. requestInfoUpdate() has to
 * come before loadAndPresentIfRequired(), which only completes without a form unless the status is
 * Required. start() in the attribution service relies on the tracking half to release its waiters.
 */
#include "platform/services/Consent.h"

#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "platform/foundation/Dispatch.h"
#include "platform/services/ServiceStore.h"
#include "platform/ui/KeepOnTop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

void later(qint64 ms, const QObject* context, std::function<void()> fn) {
  if (ms <= 0)
    Dispatch::main(context, std::move(fn));
  else
    Dispatch::after(context, ms, std::move(fn));
}

// Calls `fn` only while the caller's context (if it gave one) lives.
std::function<void()> boundTo(const QObject* context, std::function<void()> fn) {
  // The work is queued with the service itself as the dispatch context, so the asker's lifetime
  // needs this check of its own, made at the moment the call is due.
  return [asker = BoundContext(context), fn = std::move(fn)] {
    if (!asker.isGone()) fn();
  };
}

// The consent form: a dimmed window with a small panel and the two answers, presented over
// the top screen and so over a full-screen advertisement that shows meanwhile.
class ConsentForm : public QWidget {
 public:
  // A click only reports the answer; the form does not close itself. Consent::finishForm() hides
  // and deletes it, so that a click and a scripted answer take the same path.
  ConsentForm(QWidget* host, std::function<void(bool)> answer) : QWidget(host) {
    setObjectName(QStringLiteral("consentForm"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The id selector limits the dim background to this widget; without it the rule would also
    // apply to the child widgets.
    setStyleSheet(QStringLiteral("#consentForm { background: rgba(0,0,0,150); }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 0, 24, 0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("consentPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral(
        "#consentPanel { background: white; border-radius: 14px; }"
        "QLabel { color: #202020; }"
        "QPushButton { min-height: 40px; border-radius: 8px; font-size: 15px; border: 1px solid #1A73E8; }"
        "#consentAcceptButton { background: #1A73E8; color: white; }"
        "#consentDeclineButton { background: white; color: #1A73E8; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Your privacy"), panel);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    auto* text = new QLabel(QStringLiteral("This app and its advertising partners would like to use data about "
                                           "your use of the app to show advertisements suited to you."),
                            panel);
    text->setWordWrap(true);
    for (QLabel* l : {title, text}) l->setTextFormat(Qt::PlainText);
    auto* accept = new QPushButton(QStringLiteral("Consent"), panel);
    accept->setObjectName(QStringLiteral("consentAcceptButton"));
    auto* decline = new QPushButton(QStringLiteral("Do not consent"), panel);
    decline->setObjectName(QStringLiteral("consentDeclineButton"));
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(accept);
    layout->addWidget(decline);
    // Equal stretches above and below keep the panel in the vertical middle.
    outer->addStretch();
    outer->addWidget(panel);
    outer->addStretch();
    QObject::connect(accept, &QPushButton::clicked, this, [answer] { answer(true); });
    QObject::connect(decline, &QPushButton::clicked, this, [answer] { answer(false); });
    setGeometry(host->rect());
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    show();
    keepOnTop(this, TopLayer::Prompt);
  }
};

}  // namespace

// ---- consent ----

Consent::Consent() {
  // Read once, when the instance is made, and only the exact word "required" counts.
  // resetForTesting() installs a default script, after which the variable has no further effect.
  script_.formRequired = qEnvironmentVariable("PELLORA_CONSENT_FORM") == QLatin1String("required");
}

Consent& Consent::shared() {
  static auto* consent = new Consent;
  return *consent;
}

void Consent::requestInfoUpdate(const RequestParameters& parameters, const QObject* context, Completion completion) {
  record(QStringLiteral("requestInfoUpdate:underAge=%1").arg(parameters.tagForUnderAgeOfConsent));
  // The error is copied now, so a script changed during the delay does not alter what this request
  // reports.
  const std::optional<Error> error = script_.infoUpdateError;
  // An answer already given survives later updates, and a failed update leaves the status as it
  // was. For example, Unknown with formRequired set becomes Required, while Declined stays
  // Declined.
  if (!error && status_ != Status::Obtained && status_ != Status::Declined)
    status_ = script_.formRequired ? Status::Required : Status::NotRequired;
  later(script_.delayMs, this, boundTo(context, [completion = std::move(completion), error] {
          if (completion) completion(error);
        }));
}

// The cases are tried in order: no form required, a scripted form error, a scripted answer, then
// the real form. All but the last complete through done(); the real form keeps the completion
// until finishForm().
void Consent::loadAndPresentIfRequired(ViewController* from, const QObject* context, Completion completion) {
  record(QStringLiteral("loadAndPresentIfRequired"));
  auto done = [this, context, completion](const std::optional<Error>& error) {
    later(script_.delayMs, this, boundTo(context, [completion, error] {
            if (completion) completion(error);
          }));
  };
  if (status_ != Status::Required) return done(std::nullopt);
  // The status stays Required after a form error, so a later call can try again.
  if (script_.formError) return done(script_.formError);
  if (script_.answer != FormAnswer::AskUser) {
    status_ = script_.answer == FormAnswer::Accept ? Status::Obtained : Status::Declined;
    return done(std::nullopt);
  }
  QWidget* host = nullptr;
  // The window is preferred so that the form covers all of it; the controller's own view serves
  // while it is in no window.
  if (from) host = from->window() ? static_cast<QWidget*>(from->window()) : from->view();
  if (!host) return done(Error{1, QStringLiteral("No view controller to present the consent form from.")});
  // A second request gets an error of its own and leaves the first one's completion in place.
  // form_ is a QPointer, so it turns null by itself if the host is destroyed with the form, and a
  // new form can then be shown.
  if (form_) return done(Error{2, QStringLiteral("The consent form is already showing.")});
  formCompletion_ = std::move(completion);
  formAsker_ = context;
  form_ = new ConsentForm(host, [this](bool accept) { finishForm(accept); });
}

void Consent::finishForm(bool accept) {
  // The first answer clears form_, so a second click before the deferred deletion changes nothing.
  if (!form_) return;
  form_->hide();
  // This usually runs inside the click signal of one of the form's buttons; deleting the form
  // directly would destroy the sender while it is still emitting.
  form_->deleteLater();
  form_ = nullptr;
  status_ = accept ? Status::Obtained : Status::Declined;
  record(accept ? QStringLiteral("form:accepted") : QStringLiteral("form:declined"));
  Completion completion = std::move(formCompletion_);
  formCompletion_ = nullptr;
  // The status and the record keep the answer even when the asker has gone; only its completion is
  // dropped.
  if (formAsker_.isGone()) return;
  later(0, this, [completion] {
    if (completion) completion(std::nullopt);
  });
}

bool Consent::answerShowingForm(bool accept) {
  if (!form_) return false;
  finishForm(accept);
  return true;
}

// Unknown counts as no, so this is false until an update succeeds. A later failed update does not
// take back an earlier yes.
bool Consent::canRequestAds() const { return status_ == Status::NotRequired || status_ == Status::Obtained; }

// A form still showing is taken down without an answer, and its completion is dropped uncalled.
void Consent::resetForTesting() {
  if (form_) {
    form_->hide();
    form_->deleteLater();
  }
  form_ = nullptr;
  formCompletion_ = nullptr;
  script_ = Script{};
  status_ = Status::Unknown;
  clearCalls();
}

// ---- tracking ----

TrackingAuthorization& TrackingAuthorization::shared() {
  static auto* tracking = new TrackingAuthorization;
  return *tracking;
}

void TrackingAuthorization::requestAuthorization(const QObject* context, std::function<void(Status)> completion) {
  record(QStringLiteral("requestAuthorization"));
  // The scripted answer is taken only while the status is open; later requests report the status
  // already in force. If the answer is itself NotDetermined, the status stays open and the waiters
  // keep waiting.
  if (status_ == Status::NotDetermined) status_ = answer_;
  const Status s = status_;
  later(0, this, boundTo(context, [completion = std::move(completion), s] {
          if (completion) completion(s);
        }));
  if (status_ != Status::NotDetermined) {
    std::vector<Waiter> waiters;
    // Emptying the list before queuing the calls means that each waiter is released once, however
    // many requests follow. The requester's own completion was queued ahead of them.
    waiters.swap(waiters_);
    for (Waiter& w : waiters)
      later(0, this, [w] {
        if (!w.asker.isGone()) w.fn();
      });
  }
}

void TrackingAuthorization::whenDetermined(const QObject* context, std::function<void()> fn) {
  if (status_ != Status::NotDetermined) {
    later(0, this, boundTo(context, std::move(fn)));
    return;
  }
  // requestAuthorization() releases the waiters; setStatusForTesting() changes the status without
  // doing so.
  waiters_.push_back(Waiter{context, std::move(fn)});
}

QString TrackingAuthorization::advertisingIdentifier() const {
  // Zeros are returned without touching the store, so an identifier is first made when tracking is
  // authorised, and the same one comes back if authorisation is lost and regained.
  if (status_ != Status::Authorized) return QStringLiteral("00000000-0000-0000-0000-000000000000");
  return ServiceStore::value(QStringLiteral("advertisingIdentifier"), [] {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  });
}

void TrackingAuthorization::resetForTesting() {
  status_ = Status::NotDetermined;
  answer_ = Status::Denied;
  waiters_.clear();
  clearCalls();
}

}  // namespace platform
