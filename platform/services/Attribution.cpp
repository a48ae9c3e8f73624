/*
 * Simulates the attribution report that follows a start. start() picks an outcome, from the
 * scripted queue or the organic default, holds it until the tracking status is determined or the
 * wait runs out, and passes it to deliver(), which tells the delegate after the outcome's own
 * delay. The keys and the tracking wait must be set before start(), because it reads them at once.
 */
#include "platform/services/Attribution.h"

#include <QRandomGenerator>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/Consent.h"
#include "platform/services/ServiceStore.h"

namespace platform {

Attribution& Attribution::shared() {
  static auto* attribution = new Attribution;
  return *attribution;
}

void Attribution::setDevKey(const QString& key) {
  devKey_ = key;
  record(QStringLiteral("setDevKey"));  // a key is not written to the record
}

void Attribution::setAppleAppID(const QString& id) {
  appId_ = id;
  record(QStringLiteral("setAppleAppID:") + id);
}

void Attribution::setCustomerUserID(const QString& id) {
  customerUserId_ = id;
  record(QStringLiteral("setCustomerUserID:") + id);
}

// The id is the wall-clock milliseconds, a dash and a random number padded to 19 digits; the
// modulus keeps the number within that width, so 42 becomes seventeen zeros and "42". The lambda
// runs only when the store holds no id yet.
QString Attribution::attributionUserId() const {
  return ServiceStore::value(QStringLiteral("attributionUserId"), [] {
    return QStringLiteral("%1-%2")
        .arg(Scheduler::shared().wallClockMs())
        .arg(QRandomGenerator::system()->generate64() % 10'000'000'000'000'000'000ULL, 19, 10, QChar('0'));
  });
}

void Attribution::waitForTrackingAuthorization(int timeoutSeconds) {
  waitSeconds_ = timeoutSeconds;
  record(QStringLiteral("waitForTrackingAuthorization:%1").arg(timeoutSeconds));
}

Attribution::Outcome Attribution::Outcome::data(QVariantMap payload, qint64 delayMs) {
  Outcome o;
  o.payload = std::move(payload);
  o.delayMs = delayMs;
  return o;
}

Attribution::Outcome Attribution::Outcome::failure(QString description, qint64 delayMs) {
  Outcome o;
  o.error = std::move(description);
  o.delayMs = delayMs;
  return o;
}

void Attribution::queueOutcome(const Outcome& outcome) { outcomes_.push_back(outcome); }

void Attribution::start() {
  record(QStringLiteral("start"));
  // An incomplete start is neither counted nor takes from the queue, so a scripted outcome stays
  // for the first complete one.
  if (devKey_.isEmpty() || appId_.isEmpty()) return;
  ++starts_;
  Outcome outcome;
  if (!outcomes_.empty()) {
    outcome = outcomes_.front();
    outcomes_.pop_front();
  } else {
    // Starts that used a scripted outcome count too: with one queued, the second start reports
    // "Organic" with is_first_launch false.
    outcome = Outcome::data({{"install_status", "Organic"}, {"is_first_launch", starts_ == 1}});
  }
  // The report waits for the tracking answer, at most the configured time.
  TrackingAuthorization& tracking = TrackingAuthorization::shared();
  if (waitSeconds_ <= 0 || tracking.status() != TrackingAuthorization::Status::NotDetermined) {
    deliver(outcome);
    return;
  }
  // Whichever comes first; the token makes sure only one of them reports.
  auto* token = new QObject(this);
  // Both waits have the token as their context, so deleting it cancels the one that has not fired.
  auto fire = [this, token, outcome] {
    delete token;
    deliver(outcome);
  };
  tracking.whenDetermined(token, fire);
  // Widening before the multiplication keeps a long wait from overflowing int: 3,000,000 seconds
  // is 3,000,000,000 ms.
  Dispatch::after(token, qint64(waitSeconds_) * 1000, fire);
}

void Attribution::deliver(const Outcome& outcome) {
  auto tell = [this, outcome] {
    // Looked up when the report runs, not when it is queued, so a delegate set during the delay
    // gets it and a cleared one does not.
    AttributionDelegate* d = delegate_.get();
    if (!d) return;
    // The presence of a payload decides, so an empty map still counts as success.
    if (outcome.payload)
      d->onConversionDataSuccess(*outcome.payload);
    else
      d->onConversionDataFail(outcome.error);
  };
  if (outcome.delayMs <= 0)
    Dispatch::main(this, tell);
  else
    Dispatch::after(this, outcome.delayMs, tell);
}

void Attribution::deliverForTesting(const Outcome& outcome) { deliver(outcome); }

void Attribution::logEvent(const QString& name, const QVariantMap& values) {
  record("logEvent:" + name);
  QMutexLocker lock(&eventsMutex_);
  events_.append({name, values});
}

QList<Attribution::Event> Attribution::loggedEvents() const {
  QMutexLocker lock(&eventsMutex_);
  return events_;
}

void Attribution::clearEvents() {
  QMutexLocker lock(&eventsMutex_);
  events_.clear();
  // This takes the recorder's mutex while eventsMutex_ is held. logEvent() has released the
  // recorder's before it locks eventsMutex_, so the two cannot deadlock.
  clearCalls();
}

void Attribution::resetForTesting() {
  devKey_.clear();
  appId_.clear();
  customerUserId_.clear();
  waitSeconds_ = 0;
  starts_ = 0;
  delegate_ = nullptr;
  outcomes_.clear();
  // Tokens of starts still waiting are direct children, so deleting them cancels those reports.
  qDeleteAll(findChildren<QObject*>(Qt::FindDirectChildrenOnly));
  clearEvents();
}

}  // namespace platform
