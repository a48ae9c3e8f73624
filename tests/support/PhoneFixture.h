#pragma once
// A phone-sized window (390x844 points at scale 3) on virtual time, holding a navigation
// stack on a bare root screen, with settings and a history of the test's own, and the
// events, toasts, alerts and haptics of the run recorded. The base of the fixtures of the
// job flows (JobFixture), the history screens (HistoryFixture) and the screens tested alone.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Haptics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/JobDriver.h"
#include "support/ScopedShared.h"

struct RecordedEvent {
  QString key1, key2;
  QVariantMap params;
};

class PhoneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DeviceProfile profile;
    profile.pointSize = QSize(390, 844);
    profile.scale = 3.0;
    platform::DeviceProfile::setCurrentForTesting(profile);
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap& p) {
      std::lock_guard lock(eventsMutex_);
      events_.append({k1, k2, p});
    });
    platform::Haptics::shared().clearCalls();
    window_ = std::make_unique<platform::Window>();
    root_ = new platform::ViewController;
    nav_ = new ZTNavgationViewController(root_);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
  }

  void TearDown() override {
    window_.reset();
    drainEvents();
    UtilsLog::setSinkForTesting({});
    platform::UserDefaults::resetStandardForTesting();
    platform::DeviceProfile::resetForTesting();
  }

  static QImage solid(QColor color, int w = 120, int h = 160) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
  }

  // Runs events and virtual time, a frame at a time, until `done`. What a frame released
  // (deleteLater from a call that virtual time fired) is gone before `done` looks.
  bool waitUntil(const std::function<bool()>& done) {
    const bool held = processEventsUntil([&] {
      time_.scheduler.advance(16);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return done();
    });
    drainEvents();
    return held;
  }

  // The events logged with these keys, in order (from any thread).
  QList<RecordedEvent> events(const QString& key1, const QString& key2) {
    return eventsWhere([&](const RecordedEvent& e) { return e.key1 == key1 && e.key2 == key2; });
  }
  // Every event logged with this first key, whatever its second.
  QList<RecordedEvent> events(const QString& key1) {
    return eventsWhere([&](const RecordedEvent& e) { return e.key1 == key1; });
  }
  void clearEvents() {
    std::lock_guard lock(eventsMutex_);
    events_.clear();
  }

  // Declared first: everything made below runs its timers on virtual time.
  platform::ScopedVirtualTime time_;
  QTemporaryDir dir_;
  // The history of this test alone, in its own folder.
  ScopedShared<ImageHistoryManager, ImageHistoryManager> history_{dir_.filePath("history")};
  ToastRecorder toasts_;
  AlertRecorder alerts_;
  std::unique_ptr<platform::Window> window_;
  platform::ViewController* root_ = nullptr;
  ZTNavgationViewController* nav_ = nullptr;

 private:
  template <class Keep>
  QList<RecordedEvent> eventsWhere(Keep keep) {
    std::lock_guard lock(eventsMutex_);
    QList<RecordedEvent> found;
    for (const RecordedEvent& e : events_)
      if (keep(e)) found << e;
    return found;
  }

  std::mutex eventsMutex_;
  QList<RecordedEvent> events_;
};
