#pragma once
// A phone window on virtual time with a history, photo library, photo permission store,
// picture facility and settings of the test's own, and the events, toasts, alerts and
// haptics recorded. Shared by the tests of the history screens.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/ReferenceDate.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/FakePhotoLibrary.h"
#include "platform/media/Haptics.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/WebImage.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/JobDriver.h"
#include "support/ScopedShared.h"

class HistoryFixture : public ::testing::Test {
 protected:
  struct Event {
    QString key1, key2;
    QVariantMap params;
  };

  void SetUp() override {
    platform::DeviceProfile profile;
    profile.pointSize = QSize(390, 844);
    profile.scale = 3.0;
    platform::DeviceProfile::setCurrentForTesting(profile);
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap& p) {
      std::lock_guard lock(mutex_);
      events_.append({k1, k2, p});
    });
    platform::Haptics::shared().clearCalls();
    window_ = std::make_unique<platform::Window>();
    root_ = new platform::ViewController;
    nav_ = new ZTNavgationViewController(root_);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    drainEvents();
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

  // A record of `type` made at `date` whose picture, `color`, is on disk.
  std::shared_ptr<ImageHistory> add(const QDateTime& date, std::optional<ResultType> type, QColor color = Qt::red,
                                    std::optional<SizeType> size = std::nullopt, int w = 120, int h = 160) {
    ImageHistoryManager& store = history_.fake;
    const QString name = QStringLiteral("REC-%1").arg(++names_, 4, 10, QLatin1Char('0'));
    solid(color, w, h).save(store.picturePath(name), "PNG");
    auto r = std::make_shared<ImageHistory>(ReferenceDate::fromMSecsSinceEpoch(date.toMSecsSinceEpoch()), name,
                                            std::nullopt, std::nullopt, size, std::nullopt, std::nullopt, false,
                                            std::nullopt, type, std::nullopt);
    store.list.append(r);
    return r;
  }

  QList<Event> events(const QString& key1, const QString& key2) {
    std::lock_guard lock(mutex_);
    QList<Event> found;
    for (const Event& e : events_)
      if (e.key1 == key1 && e.key2 == key2) found << e;
    return found;
  }
  void clearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

  // Runs the main queue and real worker threads until `done`.
  bool until(const std::function<bool()>& done, int timeoutMs = 10000) {
    return processEventsUntil([&] {
      QCoreApplication::sendPostedEvents();
      return done();
    }, timeoutMs);
  }
  // Runs events and virtual time, a frame at a time, until `done`.
  bool waitUntil(const std::function<bool()>& done) {
    const bool held = processEventsUntil([&] {
      time_.scheduler.advance(16);
      return done();
    });
    drainEvents();
    return held;
  }
  // Runs virtual time until nothing is due: screens have slid, toasts faded.
  bool idle() { return VirtualTimeDriver(time_.scheduler, [] { return false; }).runUntilIdle(); }

  int writtenHistoryFiles() const {
    return int(QDir(history_.fake.baseURL()).entryList({"*.png"}, QDir::Files).size());
  }

  platform::ScopedVirtualTime time_;
  QTemporaryDir dir_;
  ScopedShared<ImageHistoryManager, ImageHistoryManager> history_{dir_.filePath("history")};
  ScopedShared<platform::PhotoLibrary, platform::FakePhotoLibrary> library_{dir_.filePath("library")};
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> privacy_{dir_.filePath("privacy.json")};
  ScopedShared<platform::WebImageManager, platform::WebImageManager> images_{dir_.filePath("webimages")};
  ToastRecorder toasts_;
  AlertRecorder alerts_;
  std::unique_ptr<platform::Window> window_;
  platform::ViewController* root_ = nullptr;
  ZTNavgationViewController* nav_ = nullptr;

 private:
  std::mutex mutex_;
  QList<Event> events_;
  int names_ = 0;
};
