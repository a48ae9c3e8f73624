#include "platform/media/VideoPlayer.h"

#include <QGraphicsOpacityEffect>
#include <QMutex>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <utility>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/VideoFrameRelay.h"
#include "platform/media/VideoModule.h"

namespace platform {

void selectMediaBackend() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  // Everything here paints with the raster engine. When Qt offers an OpenGL context on X11,
  // the GStreamer backend hands it to the pipeline, which then decodes into GL memory; on a
  // software GL (a virtual display) that pipeline stops at once with "Internal data stream
  // error". Without GL integration the frames come in system memory, which is what the
  // camera reads anyway.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
}

// ---- the pipelines the process holds --------------------------------------------------

// At most kMaxLivePipelines players hold a pipeline. A player asking beyond that takes the
// slot of one out of sight (still in its grace) at once, else waits for one to be let go.
// Main thread.
class LivePipelines {
 public:
  static LivePipelines& shared() {
    static LivePipelines pipelines;
    return pipelines;
  }
  int count() const { return int(holders_.size()); }

  bool acquire(VideoPlayer* player) {
    if (holders_.contains(player)) return true;
    if (holders_.size() >= VideoPlayer::kMaxLivePipelines) {
      const QList<VideoPlayer*> holders = holders_;
      for (VideoPlayer* holder : holders) {
        if (!holder->inGrace_) continue;
        holder->releasePipeline();
        break;
      }
    }
    if (holders_.size() < VideoPlayer::kMaxLivePipelines) {
      waiting_.removeAll(player);
      holders_.append(player);
      return true;
    }
    if (!waiting_.contains(player)) waiting_.append(player);
    return false;
  }

  void release(VideoPlayer* player) {
    waiting_.removeAll(player);
    if (holders_.removeAll(player) == 0) return;
    for (VideoPlayer* waiting : std::as_const(waiting_)) waiting->scheduleUpdate();
  }

  void stopWaiting(VideoPlayer* player) { waiting_.removeAll(player); }

  // A holder went out of sight: a player waiting may take its slot now.
  void offerToWaiting() {
    for (VideoPlayer* waiting : std::as_const(waiting_)) waiting->scheduleUpdate();
  }

 private:
  QList<VideoPlayer*> holders_;
  QList<VideoPlayer*> waiting_;
};

// ---- who is seen ----------------------------------------------------------------------

// A view learns at once when it or a parent is shown, hidden, moved or resized, and when it
// is painted. What it cannot hear of (a list scrolled under it, a screen drawn over it, its
// window minimised) it is looked at for a few times a second while its player plays or holds
// a pipeline. Main thread.
class VisibilityWatch {
 public:
  static constexpr int kIntervalMs = 100;

  // Never destroyed: its timer belongs to the main thread's event loop, which is gone by the
  // time statics go.
  static VisibilityWatch& shared() {
    static VisibilityWatch* const watch = new VisibilityWatch;
    return *watch;
  }

  void add(VideoPlayer* player) {
    if (!players_.contains(player)) players_.append(player);
    poke();
  }
  void remove(VideoPlayer* player) { players_.removeAll(player); }
  // Starts looking when some player needs it.
  void poke() {
    if (!timer_.isActive() && needed()) timer_.start();
  }

 private:
  VisibilityWatch() {
    timer_.setInterval(kIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }

  bool needed() const {
    return std::any_of(players_.cbegin(), players_.cend(),
                       [](const VideoPlayer* p) { return p->playing_ || p->pipeline_; });
  }

  void tick() {
    const QList<VideoPlayer*> players = players_;
    for (VideoPlayer* player : players)
      if (players_.contains(player)) player->update();
    if (!needed()) timer_.stop();
  }

  QTimer timer_;
  QList<VideoPlayer*> players_;
};

// ---- the player -----------------------------------------------------------------------

namespace {
QMutex g_factoryMutex;
VideoPlayer::Factory g_factory;
}  // namespace

VideoPlayer::VideoPlayer(const QString& source) : source_(source) {}

VideoPlayer::~VideoPlayer() {
  cancelGrace();
  pipeline_.reset();
  LivePipelines::shared().release(this);
  VisibilityWatch::shared().remove(this);
}

int VideoPlayer::livePipelineCount() { return LivePipelines::shared().count(); }

void VideoPlayer::play() {
  playing_ = true;
  failed_ = false;  // asked again: tried again
  VisibilityWatch::shared().poke();
  scheduleUpdate();
}

void VideoPlayer::pause() {
  playing_ = false;
  scheduleUpdate();
}

void VideoPlayer::seek(qint64 positionMs) {
  position_ = qMax<qint64>(0, positionMs);
  if (pipeline_) pipeline_->seek(position_);
}

void VideoPlayer::setSource(const QString& source) {
  source_ = source;
  position_ = 0;
  failed_ = false;
  requestPoster();
  if (pipeline_) {
    // Another clip is another pipeline; the slot stays with the player while it wants one.
    cancelGrace();
    pipeline_.reset();
    pipelinePlaying_ = false;
    if (wantsPipeline())
      startPipeline();
    else
      LivePipelines::shared().release(this);
  }
  scheduleUpdate();
  emit pictureChanged();
}

void VideoPlayer::setMuted(bool muted) { muted_ = muted; }

void VideoPlayer::setVolume(float volume) { volume_ = qBound(0.0f, volume, 1.0f); }

QImage VideoPlayer::poster() const {
  if (!posterAsked_ || posterSource_ != source_) requestPoster();
  if (poster_.isNull() && posterLoad_.picture.valid() &&
      posterLoad_.picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    poster_ = posterLoad_.picture.get();
  return poster_;
}

bool VideoPlayer::hasOwnFrame() const { return !frame_.isNull() && frameSource_ == source_; }

QImage VideoPlayer::picture() const {
  if (hasOwnFrame()) return frame_;
  const QImage first = poster();
  return first.isNull() ? frame_ : first;
}

void VideoPlayer::awaitPoster(qint64 ms) const {
  if (!picture().isNull() || !posterLoad_.kept || !posterLoad_.picture.valid()) return;
  posterLoad_.picture.wait_for(std::chrono::milliseconds(ms));
}

void VideoPlayer::requestPoster() const {
  posterAsked_ = true;
  posterSource_ = source_;
  poster_ = QImage();
  posterLoad_ = {};
  if (source_.isEmpty()) return;
  auto* self = const_cast<VideoPlayer*>(this);
  posterLoad_ = self->loadPoster(source_, [self, source = source_](const QImage& image) {
    // Too late once the clip shows its own pictures: nothing would show it.
    if (source != self->posterSource_ || image.isNull() || self->hasOwnFrame()) return;
    self->poster_ = image;
    emit self->pictureChanged();
  });
}

void VideoPlayer::presentFrame(const QImage& frame, qint64 positionMs) {
  frame_ = frame;
  frameSource_ = source_;
  // The clip's own picture stands in from now on (kept as its still when the pipeline goes):
  // the poster, a whole decoded picture, is let go.
  poster_ = QImage();
  posterLoad_.picture = {};
  if (positionMs >= 0) position_ = positionMs;
  emit frameChanged(frame);
  emit pictureChanged();
}

void VideoPlayer::reachedEnd() {
  playing_ = false;
  scheduleUpdate();
  emit playedToEnd();
}

void VideoPlayer::fail(const QString& error) {
  if (failed_) return;
  failed_ = true;
  playing_ = false;
  scheduleUpdate();
  emit failed(error);
}

void VideoPlayer::attachView(VideoPlayerView* view) {
  if (!views_.contains(view)) views_.append(view);
  governed_ = true;
  VisibilityWatch::shared().add(this);
  scheduleUpdate();
}

void VideoPlayer::detachView(VideoPlayerView* view) {
  views_.removeAll(view);
  scheduleUpdate();
}

void VideoPlayer::scheduleUpdate() {
  if (updateQueued_) return;
  updateQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

bool VideoPlayer::wantsPipeline() const { return playing_ && onScreen_ && !source_.isEmpty() && !failed_; }

void VideoPlayer::update() {
  updateQueued_ = false;
  views_.removeAll(nullptr);
  onScreen_ = !governed_ || std::any_of(views_.cbegin(), views_.cend(),
                                        [](const QPointer<VideoPlayerView>& v) { return v->isOnScreen(); });
  if (wantsPipeline()) {
    cancelGrace();
    if (!pipeline_) {
      // Nothing is decoded before the launch has shown its first picture: a pipeline costs
      // tens of milliseconds and megabytes, and the poster stands in until then.
      // Its turn among the launch's held work comes once; the hold may still be running
      // other work then.
      if (LaunchPaint::isHolding() && !launchWaited_) {
        if (!heldForLaunch_) {
          heldForLaunch_ = true;
          LaunchPaint::afterFirstPaint(this, [this] {
            heldForLaunch_ = false;
            launchWaited_ = true;
            scheduleUpdate();
          });
        }
        return;
      }
      if (!LivePipelines::shared().acquire(this)) return;
      startPipeline();
    }
    if (!pipelinePlaying_) {
      pipelinePlaying_ = true;
      pipeline_->setPlaying(true);
    }
    return;
  }
  LivePipelines::shared().stopWaiting(this);
  if (!pipeline_) return;
  if (pipelinePlaying_) {
    pipelinePlaying_ = false;
    pipeline_->setPlaying(false);
  }
  if (failed_)
    releasePipeline();
  else
    startGrace();
}

QSize VideoPlayer::viewPixels() const {
  QSize pixels;
  for (const QPointer<VideoPlayerView>& view : views_)
    if (view) pixels = pixels.expandedTo((QSizeF(view->size()) * view->devicePixelRatioF()).toSize());
  return pixels;
}

void VideoPlayer::startPipeline() {
  // From the place the player is at: where its still was taken, or where it was sent.
  pipeline_ = openPipeline(source_, position_);
  pipelinePlaying_ = false;
  VisibilityWatch::shared().poke();
}

void VideoPlayer::releasePipeline() {
  cancelGrace();
  pipeline_.reset();
  pipelinePlaying_ = false;
  LivePipelines::shared().release(this);
}

void VideoPlayer::startGrace() {
  if (inGrace_) return;
  inGrace_ = true;
  LivePipelines::shared().offerToWaiting();
  const quint64 token = ++graceToken_;
  Scheduler::shared().after(this, kReleaseGraceMs, [this, token] {
    if (inGrace_ && token == graceToken_) releasePipeline();
  });
}

void VideoPlayer::cancelGrace() {
  inGrace_ = false;
  ++graceToken_;
}

// ---- the machine's player ---------------------------------------------------------------

namespace {

// The video module's pipeline of one clip, kept on the media queue.
struct QueuedState {
  const videomodule::Module* module = nullptr;
  std::unique_ptr<videomodule::Pipeline> pipeline;  // on the queue only
  std::atomic<bool> closed{false};
  // Seeks asked for on the main thread, and carried out on the queue: a picture or an end
  // that comes while a seek is on its way belongs to the place left.
  std::atomic<quint64> requested{0};
  std::atomic<quint64> applied{0};
};

}  // namespace

class MachineVideoPlayer final : public VideoPlayer {
 public:
  explicit MachineVideoPlayer(const QString& source) : VideoPlayer(source) {}

 protected:
  std::unique_ptr<VideoPlayer::Pipeline> openPipeline(const QString& source, qint64 startMs) override;
  VideoClip::Poster loadPoster(const QString& source, std::function<void(const QImage&)> ready) override {
    return VideoClip::loadPoster(source, this, std::move(ready));
  }

 private:
  class Queued;
};

// Hands every call to the media queue and returns at once; the pipeline's pictures, end and
// failure come back to the main thread, dropped once this has gone.
class MachineVideoPlayer::Queued final : public VideoPlayer::Pipeline {
 public:
  Queued(MachineVideoPlayer* player, const QString& source, qint64 startMs, const QSize& box)
      : relay_(player, [player](const QImage& frame, qint64 at) { player->presentFrame(frame, at); }) {
    const std::shared_ptr<QueuedState> state = state_;
    const std::shared_ptr<bool> alive = alive_;
    const BoundContext context(player);
    auto onMain = [context, alive](std::function<void()> fn) {
      Dispatch::main(context, [alive, fn = std::move(fn)] {
        if (*alive) fn();
      });
    };
    auto failed = [onMain, player](const QString& error) { onMain([player, error] { player->fail(error); }); };
    VideoClip::queue().async([state, source, startMs, box, frames = relay_.positionedInput(), onMain, failed, player] {
      if (state->closed) return;
      QString why;
      const videomodule::Module* module = videomodule::load(&why);
      const QString file = module ? VideoClip::playableFile(source, &why) : QString();
      if (file.isEmpty()) {
        failed(why);
        return;
      }
      videomodule::PipelineEvents events;
      events.frame = [state, frames](const QImage& frame, qint64 at) {
        if (state->applied == state->requested) frames(frame, at);
      };
      events.ended = [state, onMain, player] {
        const quint64 at = state->requested;
        if (state->applied != at) return;
        onMain([state, at, player] {
          if (state->requested == at) player->reachedEnd();
        });
      };
      events.error = failed;
      std::unique_ptr<videomodule::Pipeline> pipeline = module->makePipeline(std::move(events));
      if (!pipeline->open(file, startMs, box, &why)) {
        pipeline.reset();
        module->trim();
        failed(why.isEmpty() ? QStringLiteral("the clip cannot be played") : why);
        return;
      }
      state->module = module;
      state->pipeline = std::move(pipeline);
    });
  }

  ~Queued() override {
    *alive_ = false;
    relay_.detach();
    state_->closed = true;
    VideoClip::queue().async([state = state_] {
      if (!state->pipeline) return;
      state->pipeline.reset();
      state->module->trim();
    });
  }

  void setPlaying(bool playing) override {
    VideoClip::queue().async([state = state_, playing] {
      if (state->pipeline) state->pipeline->setPlaying(playing);
    });
  }

  void seek(qint64 positionMs) override {
    const quint64 serial = ++state_->requested;
    VideoClip::queue().async([state = state_, serial, positionMs] {
      state->applied = serial;
      if (state->pipeline) state->pipeline->seek(positionMs);
    });
  }

 private:
  std::shared_ptr<QueuedState> state_ = std::make_shared<QueuedState>();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main thread only
  VideoFrameRelay relay_;
};

std::unique_ptr<VideoPlayer::Pipeline> MachineVideoPlayer::openPipeline(const QString& source, qint64 startMs) {
  return std::make_unique<Queued>(this, source, startMs, viewPixels());
}

std::unique_ptr<VideoPlayer> VideoPlayer::make(const QString& source) {
  Factory factory;
  {
    QMutexLocker lock(&g_factoryMutex);
    factory = g_factory;
  }
  std::unique_ptr<VideoPlayer> player = factory ? factory(source) : std::make_unique<MachineVideoPlayer>(source);
  // A clip the launch's first picture does not show (a page behind it, an overlay still
  // faded out) would read its poster alongside the one that picture waits for.
  if (LaunchPaint::isHolding() && !VideoClip::isPosterReadAhead(source))
    LaunchPaint::afterFirstPaint(player.get(), [p = player.get()] { p->poster(); });
  else
    player->requestPoster();
  return player;
}

void VideoPlayer::readPosterAhead(const QString& source) {
  {
    QMutexLocker lock(&g_factoryMutex);
    if (g_factory) return;
  }
  VideoClip::readPosterAhead(source);
}

void VideoPlayer::setFactoryForTesting(Factory factory) {
  QMutexLocker lock(&g_factoryMutex);
  g_factory = std::move(factory);
}

// ---- fake ----------------------------------------------------------------------------

class FakeVideoPlayer::StandIn final : public VideoPlayer::Pipeline {
 public:
  StandIn(std::shared_ptr<QStringList> calls, const QString& source, qint64 startMs) : calls_(std::move(calls)) {
    calls_->append(QStringLiteral("open %1 at %2").arg(source).arg(startMs));
  }
  ~StandIn() override { calls_->append(QStringLiteral("close")); }
  void setPlaying(bool playing) override { calls_->append(playing ? QStringLiteral("play") : QStringLiteral("pause")); }
  void seek(qint64 positionMs) override { calls_->append(QStringLiteral("seek %1").arg(positionMs)); }

 private:
  std::shared_ptr<QStringList> calls_;
};

std::unique_ptr<VideoPlayer::Pipeline> FakeVideoPlayer::openPipeline(const QString& source, qint64 startMs) {
  return std::make_unique<StandIn>(pipelineCalls_, source, startMs);
}

VideoClip::Poster FakeVideoPlayer::loadPoster(const QString& source, std::function<void(const QImage&)>) {
  if (!posters_ || !posters_->contains(source)) return {};
  std::promise<QImage> poster;
  poster.set_value(posters_->value(source));
  return {poster.get_future().share(), true};
}

void FakeVideoPlayer::play() {
  VideoPlayer::play();
  record(QStringLiteral("play"));
}

void FakeVideoPlayer::pause() {
  VideoPlayer::pause();
  record(QStringLiteral("pause"));
}

void FakeVideoPlayer::seek(qint64 positionMs) {
  VideoPlayer::seek(positionMs);
  record(QStringLiteral("seek %1").arg(position()));
}

void FakeVideoPlayer::setSource(const QString& source) {
  VideoPlayer::setSource(source);
  record(QStringLiteral("source %1").arg(source));
}

void FakeVideoPlayer::setVolume(float volume) {
  VideoPlayer::setVolume(volume);
  record(QStringLiteral("volume %1").arg(this->volume()));
}

void FakeVideoPlayer::setMuted(bool muted) {
  VideoPlayer::setMuted(muted);
  record(muted ? QStringLiteral("muted true") : QStringLiteral("muted false"));
}

void FakeVideoPlayer::advance(qint64 ms) {
  if (isPlaying()) setPosition(position() + qMax<qint64>(0, ms));
}

ScopedFakeVideoPlayers::ScopedFakeVideoPlayers() {
  VideoPlayer::setFactoryForTesting([this](const QString& source) {
    auto player = std::make_unique<FakeVideoPlayer>(source, &posters);
    players.append(player.get());
    return player;
  });
}

ScopedFakeVideoPlayers::~ScopedFakeVideoPlayers() { VideoPlayer::setFactoryForTesting({}); }

// ---- view ----------------------------------------------------------------------------

QRectF aspectFillRect(const QSizeF& frameSize, const QRectF& bounds) {
  if (frameSize.isEmpty() || bounds.isEmpty()) return {};
  const QSizeF filled = frameSize.scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
  return QRectF(bounds.x() + (bounds.width() - filled.width()) / 2,
                bounds.y() + (bounds.height() - filled.height()) / 2, filled.width(), filled.height());
}

VideoPlayerView::VideoPlayerView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

VideoPlayerView::~VideoPlayerView() {
  if (player_) player_->detachView(this);
}

void VideoPlayerView::setPlayer(VideoPlayer* player) {
  if (player_ == player) return;
  disconnect(pictureConnection_);
  if (player_) player_->detachView(this);
  player_ = player;
  painted_ = false;
  if (player_) {
    pictureConnection_ = connect(player_, &VideoPlayer::pictureChanged, this, qOverload<>(&QWidget::update));
    player_->attachView(this);
  }
  update();
}

QRectF VideoPlayerView::frameRect() const {
  if (!player_) return {};
  const QImage frame = player_->picture();
  // The frame's own pixels decide its shape; a device pixel ratio only says how dense it is.
  return aspectFillRect(frame.size(), rect());
}

void VideoPlayerView::readyFirstPaint() {
  if (painted_ || !player_) return;
  painted_ = true;
  player_->awaitPoster(VideoPlayer::kFirstPaintPosterWaitMs);
}

void VideoPlayerView::setCornerRadius(qreal radius, unsigned corners) {
  cornerRadius_ = qMax<qreal>(0, radius);
  corners_ = corners & AllCorners;
  shownFrom_ = 0;
  cornerMask_ = QImage();
  update();
}

bool VideoPlayerView::isOnScreen() const {
  if (!isVisible() || width() <= 0 || height() <= 0) return false;
  if (window()->isMinimized()) return false;
  for (const QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
    const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (fade && fade->isEnabled() && fade->opacity() <= 0) return false;
  }
  // What is left once the parents have clipped the view and opaque views above it covered it.
  return !visibleRegion().isEmpty();
}

void VideoPlayerView::lookAgain() {
  if (player_) player_->scheduleUpdate();
}

void VideoPlayerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  lookAgain();
}

void VideoPlayerView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  lookAgain();
}

void VideoPlayerView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  lookAgain();
}

void VideoPlayerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  lookAgain();
}

void VideoPlayerView::paintEvent(QPaintEvent*) {
  if (!player_) return;
  // Painted while its player thought it unseen: it may just have come into sight.
  if (!player_->isOnScreen()) lookAgain();
  readyFirstPaint();
  const QImage frame = player_->picture();
  const QRectF target = aspectFillRect(frame.size(), rect());
  if (target.isEmpty()) return;
  QPainter p(this);
  const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (pixels.isEmpty()) return;
  // The frame is scaled, cropped and rounded once, then painted as it is for as long as it
  // shows: a scroll repaints the same frame many times.
  if (shownFrom_ != frame.cacheKey() || shown_.size() != pixels || shown_.devicePixelRatio() != ratio) {
    const bool rounded = cornerRadius_ > 0 && corners_;
    // A frame decoded at the view's own pixels is shown as it is (its corners cut): scaling and
    // clipping it whole with every frame cost the main thread most of its time.
    const bool exact = frame.size() == pixels && qAbs(target.width() - width()) < 0.5 && qAbs(target.height() - height()) < 0.5;
    if (exact && !rounded && !frame.hasAlphaChannel()) {
      shown_ = frame;
      if (shown_.devicePixelRatio() != ratio) shown_.setDevicePixelRatio(ratio);
    } else if (exact) {
      // Copied into the view's own picture when nothing else holds it, as below: a card's
      // every frame otherwise took a fresh picture to cut its corners in.
      if (shown_.size() != pixels || shown_.format() != QImage::Format_ARGB32_Premultiplied || !shown_.isDetached())
        shown_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      shown_.setDevicePixelRatio(ratio);
      {
        QPainter s(&shown_);
        s.setCompositionMode(QPainter::CompositionMode_Source);
        s.drawImage(QRectF(rect()), frame);
      }
      if (rounded) cutCorners(ratio);
    } else {
      // Scaled into the view's own picture when nothing else holds it: a new one per frame (a
      // poster, a clip not yet decoded at the view's size) cost a fresh allocation of the
      // view's pixels and a fill of it, a full-screen clip's first paint most of all. The
      // frame covers the whole picture and replaces what was there; the corners are cut after.
      const QImage::Format format =
          rounded || frame.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
      if (shown_.size() != pixels || shown_.format() != format || !shown_.isDetached()) shown_ = QImage(pixels, format);
      shown_.setDevicePixelRatio(ratio);
      {
        QPainter s(&shown_);
        s.setCompositionMode(QPainter::CompositionMode_Source);
        s.setRenderHint(QPainter::SmoothPixmapTransform);
        s.drawImage(target, frame);
      }
      if (rounded) cutCorners(ratio);
    }
    shownFrom_ = frame.cacheKey();
  }
  p.drawImage(QPointF(0, 0), shown_);
}

namespace {

// The rounded outline of a view of `size`, at `pixels`, opaque inside: drawn once for each
// shape and shared, as the views of a list's cards all have one (a list reloaded makes its
// views anew).
QImage outlineMask(const QSize& size, const QSize& pixels, qreal ratio, qreal radius, unsigned corners) {
  struct Mask {
    QSize size, pixels;
    qreal ratio, radius;
    unsigned corners;
    QImage image;
  };
  static QList<Mask> masks;  // main thread; the few shapes of the screens
  for (const Mask& m : std::as_const(masks))
    if (m.size == size && m.pixels == pixels && m.ratio == ratio && m.radius == radius && m.corners == corners)
      return m.image;
  QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
  mask.setDevicePixelRatio(ratio);
  mask.fill(Qt::transparent);
  {
    QPainter m(&mask);
    m.setRenderHint(QPainter::Antialiasing);
    m.fillPath(roundedRectPath(QRectF(QPointF(0, 0), size), radius, corners), Qt::white);
  }
  constexpr qsizetype kMostShapes = 8;
  if (masks.size() >= kMostShapes) masks.removeFirst();
  masks.append({size, pixels, ratio, radius, corners, mask});
  return mask;
}

}  // namespace

void VideoPlayerView::cutCorners(qreal ratio) {
  const QSize pixels = shown_.size();
  if (cornerMask_.size() != pixels || cornerMask_.devicePixelRatio() != ratio)
    cornerMask_ = outlineMask(size(), pixels, ratio, cornerRadius_, corners_);
  const qreal side = std::ceil(std::min({cornerRadius_, width() / 2.0, height() / 2.0})) + 1;
  QPainter s(&shown_);
  s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  const struct {
    unsigned corner;
    QPointF at;
  } cuts[] = {{TopLeft, {0, 0}},
              {TopRight, {width() - side, 0}},
              {BottomLeft, {0, height() - side}},
              {BottomRight, {width() - side, height() - side}}};
  for (const auto& cut : cuts) {
    if (!(corners_ & cut.corner)) continue;
    const QRectF area(cut.at, QSizeF(side, side));
    s.drawImage(area, cornerMask_, QRectF(area.topLeft() * ratio, area.size() * ratio));
  }
}

QPainterPath roundedRectPath(const QRectF& r, qreal radius, unsigned corners) {
  QPainterPath path;
  const qreal rad = std::min({radius, r.width() / 2, r.height() / 2});
  if (rad <= 0 || !(corners & AllCorners)) {
    path.addRect(r);
    return path;
  }
  // Clockwise from the top edge; a corner left square is a plain turn.
  const auto corner = [&](unsigned which, const QPointF& square, const QRectF& arcBox, qreal start) {
    if (corners & which)
      path.arcTo(arcBox, start, -90);
    else
      path.lineTo(square);
  };
  const qreal d = 2 * rad;
  path.moveTo(r.left() + ((corners & TopLeft) ? rad : 0), r.top());
  corner(TopRight, r.topRight(), QRectF(r.right() - d, r.top(), d, d), 90);
  corner(BottomRight, r.bottomRight(), QRectF(r.right() - d, r.bottom() - d, d, d), 0);
  corner(BottomLeft, r.bottomLeft(), QRectF(r.left(), r.bottom() - d, d, d), 270);
  corner(TopLeft, r.topLeft(), QRectF(r.left(), r.top(), d, d), 180);
  path.closeSubpath();
  return path;
}

}  // namespace platform
