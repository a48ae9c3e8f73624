#pragma once
// A phone window showing a bare screen that runs jobs, on virtual time, against the local
// service in-process; with the events, console lines, toasts, alerts and haptics of the
// run recorded (PhoneFixture), and the moments of the status queries. Shared by the tests
// of the poll engine, of the flows and of the result screen.

#include <QImage>

#include <mutex>

#include "Common/Utils/JobPoller.h"
#include "Common/View/LoadingView.h"
#include "Core/DebugLog.h"
#include "Module/Custom/GenerationResultDelegate.h"
#include "platform/ui/ImageView.h"
#include "support/PhoneFixture.h"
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

class JobFixture : public PhoneFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h_.started);
    PhoneFixture::SetUp();
    setDebugSinkForTesting([this](const QString& line) {
      // Each status query writes its parameters: the moment it went out, on virtual time.
      if (!line.contains(QLatin1String("ZTHttp param:")) || !line.contains(QLatin1String("task_id"))) return;
      std::lock_guard lock(mutex_);
      queryTimes_.append(time_.scheduler.monotonicMs());
      queryLines_.append(line);
    });
    pushScreen();
  }

  void TearDown() override {
    PhoneFixture::TearDown();
    setDebugSinkForTesting({});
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

  static QImage photo(QColor color, int w = 96, int h = 128) { return solid(color, w, h); }

  QList<qint64> queryTimes() {
    std::lock_guard lock(mutex_);
    return queryTimes_;
  }
  QStringList queryLines() {
    std::lock_guard lock(mutex_);
    return queryLines_;
  }
  void clearRecords() {
    clearEvents();
    std::lock_guard lock(mutex_);
    queryTimes_.clear();
    queryLines_.clear();
  }

  // Ready for the next row of a table: no scripts, nothing recorded.
  void resetRow() {
    h_.service.clearScripts();
    h_.service.clearRequests();
    h_.service.setJobOutcomes({});
    h_.service.setTrickle({});
    toasts_.toasts.clear();
    alerts_.alerts.clear();
    platform::Haptics::shared().clearCalls();
    clearRecords();
  }

  // What the shared session reports for a picture cut off mid-way.
  QString cutOffPictureText() {
    h_.service.scriptNext(localservice::Operation::Picture, localservice::Reply::cutOff());
    platform::UrlRequest probe;
    probe.url = QUrl(h_.url("/pictures/result/none.jpg"));
    const platform::UrlResult r = fetchAndWait(probe);
    h_.service.clearScripts();
    return r.error ? r.error->localizedDescription : QString();
  }
  // What it reports for a creation while the service is stopped.
  QString unreachableCreationText() {
    platform::UrlRequest probe;
    probe.url = QUrl(h_.url("/i4/lensora/create_job/x"));
    probe.method = "POST";
    const platform::UrlResult r = fetchAndWait(probe);
    return r.error ? r.error->localizedDescription : QString();
  }

  // Waits (real time) for an event logged from the global queue.
  bool waitForEvent(const QString& key1, const QString& key2, int count = 1) {
    return processEventsUntil([&] { return events(key1, key2).size() >= count; }, 10000);
  }

  ServiceHarness h_;
  ServiceRedirect redirect_{h_.service.baseUrl()};
  JobScreen* screen_ = nullptr;
  qint64 creationTime_ = 0;

 private:
  std::mutex mutex_;
  QList<qint64> queryTimes_;
  QStringList queryLines_;
};
