/*
 * Setters keep their latest value for the matching getter and also append an entry to the call
 * list inherited from CallRecorder, so a test can check both the state and the order of calls.
 * Event parameters are dropped: an entry holds the event's name alone. The recorder's mutex guards
 * the list but not the plain fields beside it.
 */
#pragma once
// The analytics and push-messaging service, and the social network's application-events
// service: the application only calls them. Here they record the calls.

#include <QString>
#include <QVariantMap>

#include "platform/services/CallRecorder.h"

namespace platform {

class Analytics : public CallRecorder {
 public:
  static Analytics& shared();
  void configure() { configured_ = true; record("configure"); }
  bool isConfigured() const { return configured_; }
  void setUserId(const QString& id) { userId_ = id; record("setUserId:" + id); }
  QString userId() const { return userId_; }
  void logEvent(const QString& name, const QVariantMap& params = {}) {
    Q_UNUSED(params);
    record("logEvent:" + name);
  }
  // The push-messaging delegate; the application installs itself and handles nothing.
  void setMessagingDelegate(const void* delegate) { messagingDelegate_ = delegate; record("setMessagingDelegate"); }
  // The pointer is kept untyped and is not owned; it can tell which object was installed, and
  // nothing here dereferences it.
  const void* messagingDelegate() const { return messagingDelegate_; }

 private:
  bool configured_ = false;
  QString userId_;
  const void* messagingDelegate_ = nullptr;
};

class SocialEvents : public CallRecorder {
 public:
  static SocialEvents& shared();
  void applicationDidFinishLaunching(const QVariantMap& options) {
    Q_UNUSED(options);
    record("didFinishLaunching");
  }
  void setAdvertiserTrackingEnabled(bool on) {
    advertiserTracking_ = on;
    // The flag is part of the entry, so switching it on records "setAdvertiserTrackingEnabled:1".
    record(QString("setAdvertiserTrackingEnabled:") + (on ? "1" : "0"));
  }
  bool isAdvertiserTrackingEnabled() const { return advertiserTracking_; }
  void logEvent(const QString& name, const QVariantMap& params = {}) {
    Q_UNUSED(params);
    record("logEvent:" + name);
  }
  // The instance outlives a single test, so the flag goes back to its initial false along with the
  // list.
  void resetForTesting() {
    advertiserTracking_ = false;
    clearCalls();
  }

 private:
  bool advertiserTracking_ = false;
};

// The user-notification centre's delegate slot.
class UserNotificationCenter : public CallRecorder {
 public:
  static UserNotificationCenter& shared();
  void setDelegate(const void* d) { delegate_ = d; record("setDelegate"); }
  const void* delegate() const { return delegate_; }

 private:
  const void* delegate_ = nullptr;
};

}  // namespace platform
