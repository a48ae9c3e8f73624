#pragma once
// Fakes for the configuration client's tests: the poster that holds each request until the
// test answers it, and recorders of events and notifications.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

#include "Core/UtilsLog.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/DrainEvents.h"
#include "support/FakePoster.h"

struct LoggedEvent {
  QString key1, key2;
  QVariantMap params;
  QString name() const { return key1 + "/" + key2; }
};

class EventLogRecorder {
 public:
  EventLogRecorder() {
    UtilsLog::setSinkForTesting([this](const QString& a, const QString& b, const QVariantMap& p) {
      std::lock_guard lock(mutex_);
      events_.push_back({a, b, p});
    });
  }
  ~EventLogRecorder() { UtilsLog::setSinkForTesting(nullptr); }
  std::vector<LoggedEvent> named(const QString& k1, const QString& k2 = {}) {
    std::lock_guard lock(mutex_);
    std::vector<LoggedEvent> out;
    for (const LoggedEvent& e : events_)
      if (e.key1 == k1 && (k2.isEmpty() || e.key2 == k2)) out.push_back(e);
    return out;
  }
  QStringList names(const QString& k1) {
    QStringList out;
    for (const LoggedEvent& e : named(k1)) out << e.name();
    return out;
  }
  // "key1/key2" of every event under any of these first keys, in the order written.
  QStringList namesOf(const QStringList& k1s) {
    std::lock_guard lock(mutex_);
    QStringList out;
    for (const LoggedEvent& e : events_)
      if (k1s.contains(e.key1)) out << e.name();
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<LoggedEvent> events_;
};

// Every post of one notification name, with its user info.
class NotificationRecorder {
 public:
  explicit NotificationRecorder(const QString& name) {
    id_ = platform::NotificationCenter::defaultCenter().addObserver(
        name, [this](const platform::Notification& n) { posts.push_back(n.userInfo); });
  }
  ~NotificationRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(id_); }
  std::vector<QVariantMap> posts;

 private:
  platform::NotificationCenter::ObserverId id_;
};

