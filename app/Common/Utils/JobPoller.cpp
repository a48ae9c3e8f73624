/*
 * Runs a job as a chain of asynchronous steps: upload, onUpload, beginPolling, sendQuery and
 * onTaskInfo, which either loops through queryTask or goes on to download and onResultDownloaded.
 * Each delayed step carries its job number and checks it together with the phase, so a step of an
 * ended or replaced job does nothing. The caller sets `type` and resets monitorCount before
 * upload; the steps here only read the one and count up the other.
 */
#include "Common/Utils/JobPoller.h"

#include <QBuffer>
#include <QDateTime>
#include <QVariantMap>

#include "Common/Utils/JobTime.h"
#include "Common/Utils/UtilsImageLoader.h"
#include "Core/DebugLog.h"
#include "Core/EventTimeFormatter.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/Haptics.h"
#include "platform/ui/ViewController.h"

namespace {

// This creation error ends the job as SwapLimit, whatever the policy's creationErrorText says.
constexpr qint64 kSwapLimitCode = 7001;

// The address of a finished picture, when "file_url" holds one the application fetches:
// non-empty, absolute, http or https, with a host.
std::optional<QUrl> resultAddress(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  const QUrl url(*text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  return url;
}

}  // namespace

JobPoller::JobPoller(JobPolicy policy, QObject* parent) : QObject(parent), policy_(std::move(policy)) {}

// The deadline's callback captures `this`, so it has to be cancelled here. The screen gets no
// outcome.
JobPoller::~JobPoller() { end(); }

// delegate_ is a plain pointer that does not notice the screen's end; the QPointer beside it does,
// so it decides whether delegate_ may be used.
TaskProcessorDelegate* JobPoller::delegate() const { return delegateScreen_ ? delegate_ : nullptr; }

void JobPoller::setDelegate(TaskProcessorDelegate* delegate) {
  // The QPointer needs the QObject side of the delegate, which this cast finds. A delegate that is
  // no ViewController trips the assertion in debug builds and otherwise counts as none.
  auto* screen = dynamic_cast<platform::ViewController*>(delegate);
  Q_ASSERT_X(!delegate || screen, "JobPoller::setDelegate", "the delegate is a screen");
  delegateScreen_ = screen;
  delegate_ = screen ? delegate : nullptr;
}

void JobPoller::showLoading() {
  if (TaskProcessorDelegate* d = delegate()) d->showLoading();
}

void JobPoller::hideLoading() {
  if (TaskProcessorDelegate* d = delegate()) d->hideLoading();
}

void JobPoller::letGo(TaskProcessorDelegate* screen) {
  if (!screen || delegate() != screen) return;
  setDelegate(nullptr);
  // The job's screen counts as gone, so another screen's job may take over.
  jobScreen_ = nullptr;
}

void JobPoller::upload(API::TaskCreateType kind, const QImage& image, std::optional<qint64> templateId,
                       std::optional<QImage> templateImage, std::optional<API::TaskCreateGender> gender,
                       std::optional<QString> targetAge, const QImage& standBy) {
  if (isRunning()) {
    // The overlay keeps the user from starting a second job; a start that gets through
    // anyway (a repeated tap before it covers the window) is not a second job. A job whose
    // screen has gone (the shared runner follows it to its end) gives way to the new one:
    // its late steps find another job number and go nowhere.
    if (jobScreen_) return;
    // This also cancels the old deadline, which would otherwise be replaced below while still
    // armed.
    end();
  }
  // A job started without a delegate has no screen here, so the next upload replaces it.
  jobScreen_ = delegateScreen_;
  const quint64 job = ++job_;
  // Set before the request goes out, because the reply is accepted only in this phase.
  phase_ = Phase::Creating;
  // A repeating timer stopped at its first tick: one the job's end can cancel.
  deadline_ = platform::Scheduler::shared().repeating(kDeadlineMs, [this, job] {
    if (job != job_ || !isRunning()) return;
    // Asked first, so that a job whose screen has gone ends silently and not as a time-out.
    if (stopsHere()) return;
    debugLog(QStringLiteral("the job has not ended in %1 s").arg(kDeadlineMs / 1000), __FILE__, "deadline");
    endWithTimeout();
  });
  showLoading();
  API::taskCreate(kind, image, templateId, std::move(templateImage), gender, std::move(targetAge), this,
                  [this, job, standBy](const API::TaskCreateResult& result) {
                    if (job == job_ && phase_ == Phase::Creating) onUpload(result, standBy);
                  });
}

void JobPoller::onUpload(const API::TaskCreateResult& result, const QImage& standBy) {
  if (stopsHere()) return;
  if (result.error) {
    const API::TaskCreateError& error = *result.error;
    debugLog(error.localizedDescription, __FILE__, policy_.creationFunction);
    // Tested before the policy's error text, so the limit reaches the screen as its own outcome in
    // each flow.
    if (error.code == kSwapLimitCode) {
      endWith({Outcome::Kind::SwapLimit, {}, {}, {}});
      return;
    }
    if (policy_.creationErrorText == JobPolicy::CreationErrorText::ErrorsOwn)
      fail(error.localizedDescription);
    else
      endWithTimeout();
    return;
  }
  const QString taskId = result.taskId;
  if (taskId.isEmpty()) {
    fail(std::nullopt);
    return;
  }
  if (TaskProcessorDelegate* d = delegate()) d->jobCreated(policy_, standBy);
  // The logged duration counts from here: it leaves out the creation request but includes
  // firstQueryDelayMs.
  setJobStartTime(jobTimeNow());
  if (policy_.firstQueryDelayMs > 0) {
    phase_ = Phase::Waiting;
    const quint64 job = job_;
    platform::Dispatch::after(this, policy_.firstQueryDelayMs, [this, job, taskId] {
      if (job == job_ && phase_ == Phase::Waiting) beginPolling(taskId);
    });
    return;
  }
  beginPolling(taskId);
}

// Sends the first query without counting it in monitorCount, which holds repeats only.
void JobPoller::beginPolling(const QString& taskId) {
  if (stopsHere()) return;
  if (taskId.isEmpty() || !type) {
    fail(std::nullopt);
    return;
  }
  sendQuery(taskId);
}

void JobPoller::queryTask(const QString& taskId) {
  if (stopsHere()) return;
  // From a count of 0, the first query plus 30 repeats make at most 31 queries, with 30 × 3 s = 90
  // s of waits between them.
  ++monitorCount;
  if (!type) {
    fail(std::nullopt);
    return;
  }
  sendQuery(taskId);
}

void JobPoller::sendQuery(const QString& taskId) {
  phase_ = Phase::Querying;
  QVariantMap param{{QStringLiteral("task_id"), taskId}};
  // Both callers have checked that `type` holds a value. The kind sent is the caller's `type`, not
  // the policy's `kind`.
  if (policy_.sendsApiType) param.insert(QStringLiteral("api_type"), API::rawValue(*type));
  const quint64 job = job_;
  // The reply's first and last arguments are ignored; only whether data came decides what follows.
  API::postBean<ArtTaskResult>(
      API::task_info, param, false, this,
      [this, job, taskId](bool, std::optional<ArtTaskResult> data, const QString&) {
        if (job == job_ && phase_ == Phase::Querying) onTaskInfoResponse(taskId, std::move(data));
      });
}

void JobPoller::onTaskInfoResponse(const QString& taskId, std::optional<ArtTaskResult> data) {
  const quint64 job = job_;
  // The job is checked again when the queued block runs, as the deadline or a new upload may have
  // ended it in between.
  platform::Dispatch::main(this, [this, job, taskId, data = std::move(data)] {
    if (job == job_ && phase_ == Phase::Querying) onTaskInfo(taskId, data);
  });
}

void JobPoller::onTaskInfo(const QString& taskId, const std::optional<ArtTaskResult>& data) {
  if (stopsHere()) return;
  // One reply without data ends the job; the query is not tried again.
  if (!data) {
    endWithTimeout();
    return;
  }
  // Only an explicit 0 means still running. An absent or different status falls through to the
  // address, which alone then decides between download and time-out.
  if (data->task_status && *data->task_status == 0) {
    // Still running. A job that never finishes is given up after the last repeat.
    if (monitorCount >= kMaxRepeatedQueries) {
      endWithTimeout();
      return;
    }
    phase_ = Phase::Waiting;
    const quint64 job = job_;
    platform::Dispatch::after(this, kQueryIntervalMs, [this, job, taskId] {
      if (job == job_ && phase_ == Phase::Waiting) queryTask(taskId);
    });
    return;
  }
  if (const std::optional<QUrl> url = resultAddress(data->file_url)) {
    const qint64 now = jobTimeNow();
    setJobEndTime(now);  // the picture is ready
    // The start must be read before the next line overwrites it. With a job created at 10, ready
    // at 40 and downloaded at 45, the log gets 10 to 40 as duration and 40 to 45 as load time.
    const qint64 keptStart = jobStartTime();
    setJobStartTime(now);  // the download starts
    download(taskId, *url, keptStart);
    return;
  }
  endWithTimeout();
}

void JobPoller::download(const QString& taskId, const QUrl& url, qint64 keptStart) {
  phase_ = Phase::Downloading;
  const quint64 job = job_;
  // Copied now, so the log names the kind that was current when the download began.
  const API::TaskCreateType kind = *type;
  const auto arrived = [this, job, taskId, kind, keptStart](const std::optional<QString>& file, const QImage& image,
                                                            const std::optional<platform::UrlError>& error) {
    if (job == job_ && phase_ == Phase::Downloading) onResultDownloaded(taskId, kind, keptStart, file, image, error);
  };
  // Only the plain download passes on a file; the cached way delivers a picture alone, so
  // Outcome::file stays empty there.
  if (policy_.download == JobPolicy::Download::Plain) {
    UtilsImageLoader::shared().download(url, this, arrived);
  } else {
    UtilsImageLoader::shared().loadImage(
        url.toString(), this,
        [arrived](const QImage& image, const std::optional<platform::UrlError>& error) {
          arrived(std::nullopt, image, error);
        });
  }
}

void JobPoller::onResultDownloaded(const QString& taskId, API::TaskCreateType kind, qint64 keptStart,
                                   const std::optional<QString>& file, const QImage& image,
                                   const std::optional<platform::UrlError>& error) {
  // Comes before the logging, so a job stopped for want of its screen logs neither event.
  if (stopsHere()) return;
  // Logged for failed downloads too. The duration needs the end time set when the picture was
  // ready, so this must come before that time is overwritten below.
  FeatureLog::log(FeatureEvent::api_swapface, FeatureAction::receive,
                  {{QStringLiteral("task_id"), taskId},
                   {QStringLiteral("api_name"), API::rawValue(kind)},
                   {QStringLiteral("request_time"), eventTimeFormatter().string(QDateTime::currentDateTimeUtc())},
                   {QStringLiteral("duration"), durationText(keptStart, jobEndTime())}});
  setJobEndTime(jobTimeNow());  // the download has ended
  logResultMetrics(image, durationText(jobStartTime(), jobEndTime()));
  if (error) {
    fail(error->localizedDescription);
    return;
  }
  if (image.isNull()) {
    // Neither a picture nor a transport error: a page that is not a picture, or none.
    fail(localized("unknown_error"));
    return;
  }
  // The same order as endWith, with the haptic tap added; the tap comes even when no screen is
  // left to take the picture.
  hideLoading();
  if (TaskProcessorDelegate* d = delegate()) d->jobEnded(policy_, {Outcome::Kind::Picture, image, file, {}});
  platform::Haptics::shared().impactOccurred(platform::ImpactStyle::Medium);
  end();
}

// The block captures copies and not `this`, so it may finish after the poller is gone.
void JobPoller::logResultMetrics(const QImage& image, const QString& loadTime) {
  // The times were read here, on the main thread; only the encoding goes to the global queue.
  platform::Dispatch::global([image, loadTime] {
    // Stays 0 when there is no picture or the encoding fails. Otherwise it is the size in MiB of
    // the picture encoded anew as PNG, not of the downloaded file: 3145728 bytes give 3.0.
    QVariant size = 0;
    if (!image.isNull()) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (image.save(&buffer, "PNG") && !png.isEmpty()) size = double(png.size()) / 1024.0 / 1024.0;
    }
    FeatureLog::log(FeatureEvent::done, FeatureAction::show,
                    {{QStringLiteral("phtoto_size"), size}, {QStringLiteral("load_time"), loadTime}});
  });
}

// end() comes last, so the job still counts as running inside jobEnded, and a setPolicy call made
// from there is ignored.
void JobPoller::endWith(const Outcome& outcome) {
  hideLoading();
  if (TaskProcessorDelegate* d = delegate()) d->jobEnded(policy_, outcome);
  end();
}

void JobPoller::fail(const std::optional<QString>& message) { endWith({Outcome::Kind::Failure, {}, {}, message}); }

void JobPoller::endWithTimeout() { endWith({Outcome::Kind::TimedOut, {}, {}, {}}); }

// Each step asks this first and must return at once on true, since the job is then already over. A
// flow with stopsWithScreen false always gets false and runs on without a screen.
bool JobPoller::stopsHere() {
  if (!policy_.stopsWithScreen || delegateScreen_) return false;
  end();
  return true;
}

// May be called again without harm. job_ stays as it is: Idle turns late steps away until the next
// upload raises the number.
void JobPoller::end() {
  phase_ = Phase::Idle;
  if (deadline_) deadline_->invalidate();
  deadline_.reset();
}
