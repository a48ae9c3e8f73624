#include "Commercial/SplashView.h"

#include <QGuiApplication>
#include <QResizeEvent>

#include <cmath>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/VectorAnimationPlayer.h"
#include "platform/media/VectorAnimationView.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {
const QString kLaunchPicture = QStringLiteral("launchBg");
const QString kLogo = QStringLiteral("logo");
}  // namespace

void SplashView::prefetchLaunchPictures() {
  platform::prefetchImage(kLaunchPicture);
  // The logo fills the screen's width at its own size.
  platform::VectorAnimationPlayer::prefetch(kLogo, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}

SplashView::SplashView(QWidget* parent) : QWidget(parent) {
  // The picture is taken when the view is first painted: at launch it is still being drawn
  // elsewhere while the screen is put together.
  launchImage_ = new platform::ImageView(this);
  launchImage_->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
  launchImage_->setClipsToBounds(true);
  logoAnimationView();
  launchImage_->setGeometry(rect());
  logo_->setGeometry(rect());
  logo_->player()->play();
}

SplashView::~SplashView() {
  if (mTimer) mTimer->invalidate();
}

SplashView::ProgressView* SplashView::progressView() {
  if (!progressView_) progressView_ = std::make_unique<ProgressView>();
  return progressView_.get();
}

platform::VectorAnimationView* SplashView::logoAnimationView() {
  if (!logo_) {
    logo_ = new platform::VectorAnimationView(kLogo, this);
    logo_->player()->setLoopMode(platform::VectorAnimationPlayer::LoopMode::Loop);
    logo_->show();
  }
  return logo_;
}

void SplashView::paintEvent(QPaintEvent*) {
  if (!launchPictureTaken_) {
    launchPictureTaken_ = true;
    launchImage_->setImage(platform::imageNamed(kLaunchPicture));
  }
}

void SplashView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  launchImage_->setGeometry(rect());
  logo_->setGeometry(rect());
}

void SplashView::startProgress(float duration, std::function<void()> completion) {
  if (!platform::Dispatch::isMainThread()) {
    platform::Dispatch::main(this, [this, duration, completion = std::move(completion)]() mutable {
      start(duration, std::move(completion));
    });
    return;
  }
  start(duration, std::move(completion));
}

void SplashView::start(float duration, std::function<void()> completion) {
  if (mTimer) mTimer->invalidate();
  mTimer.reset();
  const float p = progressView()->progress();
  // The rest of the bar in steps of `step`, spread evenly over the duration (in Float, as
  // the bar's value is).
  const float interval = duration / ((1.0f - p) / step);
  double intervalMs = double(interval) * 1000.0;
  if (!std::isfinite(intervalMs) || intervalMs <= 0) intervalMs = std::max(1.0, double(duration) * 1000.0);
  // The timers count whole milliseconds: a shorter step is taken several times a tick, so
  // the bar still ends after the same time.
  const qint64 tickMs = intervalMs < 1.0 ? 1 : qint64(std::llround(intervalMs));
  auto ticks = std::make_shared<qint64>(0);
  auto stepsDone = std::make_shared<qint64>(0);
  mTimer = platform::Scheduler::shared().repeating(tickMs, [this, intervalMs, tickMs, ticks, stepsDone,
                                                           completion = std::move(completion)] {
    qint64 steps = 1;
    if (intervalMs < 1.0) {
      ++*ticks;
      const qint64 due = qint64(std::floor(double(*ticks * tickMs) / intervalMs + 1e-9));
      steps = std::max<qint64>(1, due - *stepsDone);
    }
    for (qint64 i = 0; i < steps; ++i) {
      ++*stepsDone;
      // Compared as computed: the bar itself clamps at 1.
      const float value = progressView()->progress() + step;
      progressView()->setProgress(value);
      if (value >= 1.0f) {
        std::function<void()> done = completion;  // the completion may replace this timer
        mTimer->invalidate();
        if (done) done();
        return;
      }
    }
  });
}
