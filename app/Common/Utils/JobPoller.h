#pragma once
// The one engine that takes a generation job from its creation to exactly one ending: it
// shows its screen's overlay, creates the job, asks the service for the job's state (first
// at once or after a delay, then 3.0 s after each reply that says it still runs, at most 30
// repeats), fetches the finished picture, logs how long each stage took, and hands its
// screen one outcome (the picture, a failure, a time-out or the swap limit), or nothing
// when its screen is gone. Creation, status and picture together get kDeadlineMs: a
// service that answers too slowly to ever finish (a byte at a time) ends the job as a
// time-out there, whatever request is out. The screen decides what the user sees of it: the engine knows
// no screen of its own. The overlay is hidden exactly once per job, before the outcome is
// handed over. Each flow plugs in its JobPolicy; no screen runs a loop of its own.
//
// Every step runs on the main thread; the waits go through the shared scheduler, so tests
// run them on virtual time. A start while a job runs is ignored, unless that job's screen
// has gone: then the new job takes over.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "API/API.h"
#include "API/ArtTaskResult.h"
#include "Common/Utils/JobPolicy.h"
#include "Common/View/Loadingable.h"
#include "platform/foundation/UrlSession.h"

namespace platform {
class Timer;
class ViewController;
}  // namespace platform

class TaskProcessorDelegate;

class JobPoller : public QObject, public Loadingable {
  Q_OBJECT
 public:
  // How a job ended.
  struct Outcome {
    enum class Kind {
      Picture,    // the finished picture arrived
      Failure,    // the job failed; `message`, when there is one, says why
      TimedOut,   // no usable answer came, or none in time (or the flow reads its creation error so)
      SwapLimit,  // the service refused the job: the user's job limit is reached
    };
    Kind kind = Kind::Failure;
    QImage picture;                  // Picture
    std::optional<QString> file;     // Picture: the downloaded file, when fetched from the network
    std::optional<QString> message;  // Failure
  };

  static constexpr qint64 kQueryIntervalMs = 3000;
  // Repeated status queries after which a job still running ends as timed out.
  static constexpr int kMaxRepeatedQueries = 30;
  // The whole job, from the creation request to the picture's arrival: well past the
  // repeated queries (30 waits of 3.0 s) and their replies, and short enough that no one
  // waits under the overlay for ever.
  static constexpr qint64 kDeadlineMs = 180000;

  enum class Phase {
    Idle,         // no job
    Creating,     // the creation request is out
    Waiting,      // a delayed status query is due
    Querying,     // a status query is out
    Downloading,  // the finished picture is being fetched
  };

  explicit JobPoller(JobPolicy policy, QObject* parent = nullptr);
  ~JobPoller() override;

  const JobPolicy& policy() const { return policy_; }
  // Set between jobs (the template screen names its size and template); ignored while a
  // job runs.
  void setPolicy(JobPolicy policy) {
    if (!isRunning()) policy_ = std::move(policy);
  }

  // The screen of the current job, held weakly; it must be a platform::ViewController.
  TaskProcessorDelegate* delegate() const;
  void setDelegate(TaskProcessorDelegate* delegate);
  // Repeated status queries of the current job; the caller resets it before a job.
  int monitorCount = 0;
  // The kind of the current job; with none, the job stops at its next step.
  std::optional<API::TaskCreateType> type;

  // Shows the overlay and creates the job; the rest follows by itself. `standBy` comes back
  // with jobCreated: the picture a result screen shown from creation holds until the
  // result arrives.
  void upload(API::TaskCreateType kind, const QImage& image, std::optional<qint64> templateId = std::nullopt,
              std::optional<QImage> templateImage = std::nullopt,
              std::optional<API::TaskCreateGender> gender = std::nullopt,
              std::optional<QString> targetAge = std::nullopt, const QImage& standBy = QImage());

  Phase phase() const { return phase_; }
  bool isRunning() const { return phase_ != Phase::Idle; }
  // A request of the job is out (creation, status query or picture).
  bool isAwaitingService() const {
    return phase_ == Phase::Creating || phase_ == Phase::Querying || phase_ == Phase::Downloading;
  }
  // The delegate's overlay, while the delegate exists.
  void showLoading() override;
  void hideLoading() override;

  // `screen` is being left while its job runs (the user went back from the overlay): the
  // job is let go as when the screen has gone, at once rather than when the screen is
  // finally freed, so no late reply shows on the way out. Nothing when `screen` is not the
  // job's.
  void letGo(TaskProcessorDelegate* screen);

 private:
  // The steps of a job, in the order they run.
  void onUpload(const API::TaskCreateResult& result, const QImage& standBy);
  void beginPolling(const QString& taskId);
  void queryTask(const QString& taskId);
  void sendQuery(const QString& taskId);
  void onTaskInfoResponse(const QString& taskId, std::optional<ArtTaskResult> data);
  void onTaskInfo(const QString& taskId, const std::optional<ArtTaskResult>& data);
  void download(const QString& taskId, const QUrl& url, qint64 keptStart);
  void onResultDownloaded(const QString& taskId, API::TaskCreateType kind, qint64 keptStart,
                          const std::optional<QString>& file, const QImage& image,
                          const std::optional<platform::UrlError>& error);
  void logResultMetrics(const QImage& image, const QString& loadTime);

  // Ends the job: the overlay hidden, then `outcome` handed to the screen, while it exists.
  void endWith(const Outcome& outcome);
  void fail(const std::optional<QString>& message);
  void endWithTimeout();
  // The flow's screen is gone and the flow stops with it: the job ends, nothing is shown.
  bool stopsHere();
  void end();

  JobPolicy policy_;
  std::shared_ptr<platform::Timer> deadline_;  // the current job's; none between jobs
  QPointer<platform::ViewController> delegateScreen_;
  QPointer<platform::ViewController> jobScreen_;  // the screen that started the current job
  TaskProcessorDelegate* delegate_ = nullptr;  // valid while delegateScreen_ lives
  Phase phase_ = Phase::Idle;
  quint64 job_ = 0;  // numbers the jobs, so a late step of an ended one goes nowhere
};

// A screen that runs jobs: it owns the overlay the engine shows and hides, and it decides
// what the user sees of each job (the result screen, a message), as the engine tells it.
class TaskProcessorDelegate : public Loadingable {
 public:
  // The job exists and is being followed (under the overlay).
  virtual void jobCreated(const JobPolicy& policy, const QImage& standBy) = 0;
  // The job's one ending; the overlay is already hidden.
  virtual void jobEnded(const JobPolicy& policy, const JobPoller::Outcome& outcome) = 0;
};
