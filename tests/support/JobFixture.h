#pragma once
// A phone window showing a bare screen that runs jobs, on virtual time, against the local
// service in-process; with the events, console lines, toasts, alerts and haptics of the
// run recorded. Shared by the tests of the poll engine and of the result screen.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <mutex>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/JobPoller.h"
#include "Common/View/LoadingView.h"
#include "Module/Custom/GenerationResultDelegate.h"
#include "Core/DebugLog.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Haptics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/JobDriver.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"

// A bare screen that runs jobs: its overlay is a real LoadingView, and every show and
// hide the engine asks for is counted. Its jobs end as every flow's do, on the result screen.
class JobScreen : public platform::ViewController, public GenerationResultDelegate {
  Q_OBJECT
 public:
  OverlayRecorder overlay;

  LoadingView* loadingView() {
    view();
    return loading_;
  }
  void showLoading() override {
    overlay.showing();
    loadingView()->show();
  }
  void hideLoading() override {
    overlay.hiding();
    loadingView()->hide();
  }

 protected:
  void viewDidLoad() override {
    loading_ = new LoadingView(view());
    // Its frames would tick every 16 ms of virtual time, each a repaint of the window in
    // real time; the engine's tests look at the overlay's showing, not its frames.
    loading_->animationView()->stopAnimating();
  }

 private:
  LoadingView* loading_ = nullptr;
};

struct RecordedEvent {
  QString key1, key2;
  QVariantMap params;
};

class JobFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h_.started);
    platform::DeviceProfile profile;
    profile.pointSize = QSize(390, 844);
    profile.scale = 3.0;
    platform::DeviceProfile::setCurrentForTesting(profile);
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap& p) {
      std::lock_guard lock(mutex_);
      events_.append({k1, k2, p});
    });
    setDebugSinkForTesting([this](const QString& line) {
      // Each status query writes its parameters: the moment it went out, on virtual time.
      if (!line.contains(QLatin1String("ZTHttp param:")) || !line.contains(QLatin1String("task_id"))) return;
      std::lock_guard lock(mutex_);
      queryTimes_.append(time_.scheduler.monotonicMs());
      queryLines_.append(line);
    });
    platform::Haptics::shared().clearCalls();
    window_ = std::make_unique<platform::Window>();
    root_ = new platform::ViewController;
    nav_ = new ZTNavgationViewController(root_);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    pushScreen();
  }

  void TearDown() override {
    window_.reset();
    drainEvents();
    UtilsLog::setSinkForTesting({});
    setDebugSinkForTesting({});
    platform::UserDefaults::resetStandardForTesting();
    platform::DeviceProfile::resetForTesting();
  }

  // A fresh job screen on top of the root.
  JobScreen* pushScreen() {
    screen_ = new JobScreen;
    nav_->pushViewController(screen_, false);
    screen_->view();
    drainEvents();
    return screen_;
  }

  // Runs a job on `poller` the way a screen does: delegate, kind, count, then upload.
  void start(JobPoller& poller, const QImage& standBy = QImage()) {
    using Type = API::TaskCreateType;
    poller.setDelegate(screen_);
    poller.type = poller.policy().kind;
    poller.monitorCount = 0;
    creationTime_ = time_.scheduler.monotonicMs();
    switch (poller.policy().kind) {
      case Type::ageChanger:
        poller.upload(Type::ageChanger, photo(Qt::blue), std::nullopt, std::nullopt, std::nullopt,
                      QStringLiteral("70"), standBy);
        break;
      case Type::aiBaby:
        poller.upload(Type::aiBaby, photo(Qt::red), std::nullopt, photo(Qt::blue), API::TaskCreateGender::girl,
                      std::nullopt, standBy);
        break;
      case Type::faceSwap:
        poller.upload(Type::faceSwap, photo(Qt::red), poller.policy().bean ? poller.policy().bean->id : std::nullopt,
                      poller.policy().bean ? std::nullopt : std::optional<QImage>(photo(Qt::green)), std::nullopt,
                      std::nullopt, standBy);
        break;
    }
  }

  // Drives `poller`'s job to its end; false when it did not end.
  bool finish(JobPoller& poller) { return driverFor(poller).runUntil([&] { return !poller.isRunning(); }); }
  VirtualTimeDriver driverFor(JobPoller& poller) {
    return VirtualTimeDriver(time_.scheduler, [&poller] { return poller.isAwaitingService(); });
  }

  static QImage photo(QColor color, int w = 96, int h = 128) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
  }

  QList<RecordedEvent> events(const QString& key1, const QString& key2) {
    std::lock_guard lock(mutex_);
    QList<RecordedEvent> found;
    for (const RecordedEvent& e : events_)
      if (e.key1 == key1 && e.key2 == key2) found << e;
    return found;
  }
  QList<qint64> queryTimes() {
    std::lock_guard lock(mutex_);
    return queryTimes_;
  }
  QStringList queryLines() {
    std::lock_guard lock(mutex_);
    return queryLines_;
  }
  void clearRecords() {
    std::lock_guard lock(mutex_);
    events_.clear();
    queryTimes_.clear();
    queryLines_.clear();
  }

  // Waits (real time) for an event logged from the global queue.
  bool waitForEvent(const QString& key1, const QString& key2, int count = 1) {
    return processEventsUntil([&] { return events(key1, key2).size() >= count; }, 10000);
  }

  // Declared first: everything made below runs its timers on virtual time.
  platform::ScopedVirtualTime time_;
  QTemporaryDir dir_;
  // The history of this test alone, in its own folder.
  ScopedShared<ImageHistoryManager, ImageHistoryManager> history_{dir_.filePath("history")};
  ServiceHarness h_;
  ServiceRedirect redirect_{h_.service.baseUrl()};
  ToastRecorder toasts_;
  AlertRecorder alerts_;
  std::unique_ptr<platform::Window> window_;
  platform::ViewController* root_ = nullptr;
  ZTNavgationViewController* nav_ = nullptr;
  JobScreen* screen_ = nullptr;
  qint64 creationTime_ = 0;

 private:
  std::mutex mutex_;
  QList<RecordedEvent> events_;
  QList<qint64> queryTimes_;
  QStringList queryLines_;
};
