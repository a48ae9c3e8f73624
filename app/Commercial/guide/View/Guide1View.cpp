/*
 * Drives the welcome page along two independent paths. The end of the clip fades in the overlay
 * and removes the clip's view, while a 100 ms timer adds up active time and at MIN_TIME starts the
 * way to the continue button. That way runs from onReachMinTime through animateProgress and
 * onProgressEnd to showContinueButton, with or without a wait for the loading animation. The
 * button's hidden state guards the later steps, so it is revealed and logged once. The overlay's
 * continue report is passed on to mListener.
 */
#include "Commercial/guide/View/Guide1View.h"

#include <QFile>
#include <QLocale>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "Commercial/guide/BtnListner.h"
#include "Commercial/guide/View/FaceSwapGuideUIView.h"
#include "Common/View/Theme.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsStore.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/VectorAnimationPlayer.h"
#include "platform/media/VectorAnimationView.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimation.h"

namespace {
const QString kWelcomeClip = QStringLiteral(":/videos/guide_hellow.mp4");
const QString kSplashKey = QStringLiteral("page_ad_splash");
// timerUpdate adds 0.1 s for each tick, so the two values must change together.
constexpr qint64 kTickMs = 100;
}  // namespace

QString doubleDescription(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // Whole numbers come out of the conversion without a point, so 8 becomes "8.0". Text with an
  // exponent, such as "1e+20", and infinities or NaN are left as they are.
  if (std::isfinite(value) && !text.contains('.') && !text.contains('e')) text += QStringLiteral(".0");
  return text;
}

Guide1View::Guide1View(QWidget* parent) : QWidget(parent) {
  originGuideView = new FaceSwapGuideUIView(this);
  platform::setViewAlpha(originGuideView, 0);
  QPalette p = palette();
  p.setColor(QPalette::Window, Theme::background());
  setPalette(p);
  setAutoFillBackground(true);

  if (QFile::exists(kWelcomeClip)) {
    playerItem = kWelcomeClip;
    avPlayer_ = platform::VideoPlayer::make(kWelcomeClip);
    // Our welcome clip has no sound; played silent, it needs no audio device either, and a
    // machine without one plays it through to its end.
    avPlayer_->setVolume(0);
    // Kept so that stop() can cut this one connection.
    endObserver_ = connect(avPlayer_.get(), &platform::VideoPlayer::playedToEnd, this,
                           [this] { playerDidFinishPlaying(); });
  }
  if (avPlayer_) {
    mPlayerLayer = new platform::VideoPlayerView(this);
    mPlayerLayer->setPlayer(avPlayer_.get());
    mPlayerLayer->setGeometry(0, 0, int(screenWidth()), int(screenHeight()));
    avPlayer_->play();
  }
  originGuideView->setGeometry(rect());
  // The clip's view was created after the overlay and would otherwise cover it.
  originGuideView->raise();

  mTimer = platform::Scheduler::shared().repeating(kTickMs, [this] { timerUpdate(); });

  originGuideView->continueHandler = platform::bound(this, [this](const QString& type) {
    if (mListener) mListener->onBtnClick(type, false);
  });
}

void Guide1View::prefetchPoster() {
  if (QFile::exists(kWelcomeClip)) platform::VideoPlayer::readPosterAhead(kWelcomeClip);
}

Guide1View::~Guide1View() {
  if (mTimer) mTimer->invalidate();
}

void Guide1View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  originGuideView->setGeometry(rect());
}

void Guide1View::timerUpdate() {
  // The sum carries rounding error: after 80 ticks it is just under 8, so MIN_TIME is reached on
  // the 81st, at about 8.1.
  if (!isPause) timerTime += 0.1;
  // The flag makes this a single log entry, although the condition holds on every later tick.
  if (timerTime >= 6 && !textAnimPlaying) {
    textAnimPlaying = true;
    UtilsLog::log("welcome", "show", {});
  }
  if (timerTime >= MIN_TIME) onReachMinTime();
}

void Guide1View::playerDidFinishPlaying() {
  platform::ViewAnimation::animate(
      0.5,
      [this] {
        platform::setViewAlpha(originGuideView, 1);
        originGuideView->avPlayer()->play();
      },
      platform::bound(this, [this](bool) {
        // The view goes only after the fade, when the overlay covers it. The player itself stays,
        // as avPlayer() is still used.
        if (!mPlayerLayer) return;
        platform::removeFromSuperview(mPlayerLayer);
        mPlayerLayer->deleteLater();
      }));
}

void Guide1View::onReachMinTime() {
  // The timer keeps running until the button shows, so this is called again on each tick.
  if (hasReachMinTime) return;
  hasReachMinTime = true;
  const AppConfigBean& config = AppConfigMgr::shared().mConfigBean;
  UtilsLog::log("guide1view", "reach_min_time",
                {{"first_splash", config.first_splash}, {"isRequestAdComplete", isRequestAdComplete}});
  if (!config.first_splash) isRequestAdComplete = true;
  if (isRequestAdComplete) {
    if (originGuideView->button()->isHidden()) animateProgress(0);
    return;
  }
  // The time already spent counts towards the splash time: a splash_timeout of 15000 ms leaves 15
  // - 8 = 7 s of loading, and one of 8000 or less leaves none, which goes straight to
  // onProgressEnd.
  animateProgress(std::max(0.0, config.splash_timeout / 1000.0 - MIN_TIME));
}

void Guide1View::animateProgress(double seconds) {
  platform::VectorAnimationPlayer* loading = originGuideView->loadingAnimationView()->player();
  if (loading->currentProgress() >= 1) return;
  UtilsLog::log("guide1view", "animate_progress", {{"time", seconds}});
  if (seconds <= 0) {
    onProgressEnd();
    return;
  }
  platform::Dispatch::mainOrNow(this, [this, seconds] {
    if (!originGuideView->button()->isHidden()) return;
    platform::VectorAnimationView* view = originGuideView->loadingAnimationView();
    platform::VectorAnimationPlayer* player = view->player();
    view->show();
    const double from = player->currentProgress();
    // Stretches what is left of the animation over the given time. A 3.5 s animation starting from
    // 0 with 7 s to fill plays at 3.5 * 1 / 7 = 0.5 speed.
    player->setSpeed(player->duration() * (1 - from) / seconds);
    player->play(from, 1, platform::bound(this, [this](bool finished) {
      if (finished) onProgressEnd();
    }));
  });
}

void Guide1View::onProgressEnd() {
  QNMediationMgr& mgr = QNMediationMgr::shared();
  // The order matters: showAd is reached only when the setting allows it and an advertisement is
  // ready. If one was shown, the button follows a second later, otherwise without delay.
  const bool shown = AppConfigMgr::shared().mConfigBean.first_splash && mgr.isAdReady(kSplashKey) &&
                     mgr.showAd(kSplashKey, QStringLiteral("splash_complete"));
  showContinueButton(shown ? 1 : 0);
}

void Guide1View::showContinueButton(double delaySeconds) {
  platform::Dispatch::after(this, qint64(std::llround(delaySeconds * 1000)), [this] {
    // Checked when the delay is over, since another call may have revealed the button in the
    // meantime.
    if (!originGuideView->button()->isHidden()) return;
    UtilsLog::log("welcome", "button_show", {{"duration", doubleDescription(timerTime)}});
    if (mTimer) mTimer->invalidate();
    originGuideView->loadingAnimationView()->hide();
    originGuideView->button()->show();
  });
}

void Guide1View::stop() {
  if (mTimer) mTimer->invalidate();
  // Without this, an end signal from the clip could still start the overlay's clip after the page
  // is left.
  disconnect(endObserver_);
  // The page is hidden for good: its clips need not run behind the carousel.
  if (avPlayer_) avPlayer_->pause();
  originGuideView->avPlayer()->pause();
}
