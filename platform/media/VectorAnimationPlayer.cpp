#include "platform/media/VectorAnimationPlayer.h"

#include <QDebug>
#include <QFile>

#include <rlottie.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/PixelPicture.h"

namespace platform {
namespace {

// The picture changes at most this often; the end of a play is timed exactly, not by ticks.
constexpr qint64 kTickMs = 16;
// The pace at which a player without data counts its frames.
constexpr double kEmptyFrameRate = 60;

double clampProgress(double p) { return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0; }

// Draws `frame` of `animation` into `image` (`pixelSize` large), reusing its pixels when
// nobody else holds them.
void drawFrame(rlottie::Animation& animation, size_t frame, const QSize& pixelSize, QImage& image) {
  if (image.size() != pixelSize || !image.isDetached()) image = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // rlottie writes premultiplied 0xAARRGGBB words, the layout of this QImage format.
  rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(image.width()), size_t(image.height()),
                           size_t(image.bytesPerLine()));
  animation.renderSync(frame, surface, false);
}

std::unique_ptr<rlottie::Animation> parse(const QByteArray& json, const QString& key) {
  return rlottie::Animation::loadFromData(json.toStdString(), key.toStdString(), "", true);
}

QString bundlePath(const QString& name) { return QStringLiteral(":/animations/%1.json").arg(name); }

// The animation library starts a pool of rasterising threads, one per core, the first time
// anything is drawn. A first frame drawn at build time leaves that to the next frame, drawn
// in a paint on the main thread: a worker draws a one-pixel document instead, once the
// launch's first picture is up (not beside the work that picture waits for).
void startRasterThreads() {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto dot = rlottie::Animation::loadFromData(
        R"({"v":"5.7.0","fr":30,"ip":0,"op":1,"w":1,"h":1,"layers":[{"ty":4,"ind":1,"ip":0,"op":1,"st":0,)"
        R"("ks":{},"shapes":[{"ty":"rc","p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[1,1]},"r":{"a":0,"k":0}},)"
        R"({"ty":"fl","c":{"a":0,"k":[0,0,0,1]},"o":{"a":0,"k":100}}]}]})",
        "pellora-raster-threads", "", false);
    if (!dot) return;
    uint32_t pixel = 0;
    rlottie::Surface surface(&pixel, 1, 1, 4);
    dot->renderSync(0, surface, false);
  });
}

// The first frame drawn at build time at `pixels` (see PixelPicture.h), if there is one.
QImage builtFirstFrame(const QString& name, const QSize& pixels) {
  QImage frame = readPixelPicture(QStringLiteral(":/animations/%1@1x.first.pixels").arg(name), 1);
  return frame.size() == pixels ? frame : QImage();
}

// An animation read ahead of its player, and its first frame being drawn on the same worker:
// the player may start as soon as the animation is read, and waits for that drawing before
// it draws itself (or goes).
struct Prepared {
  std::unique_ptr<rlottie::Animation> animation;
  std::shared_future<QImage> firstFrame;  // frame 0 (null when not drawn); invalid: none
};

struct Prefetch {
  QString name;
  std::shared_future<std::shared_ptr<Prepared>> prepared;
};
std::mutex g_prefetchMutex;
std::vector<Prefetch> g_prefetches;

void dropPrefetch(const QString& name) {
  std::lock_guard lock(g_prefetchMutex);
  std::erase_if(g_prefetches, [&](const Prefetch& p) { return p.name == name; });
}

std::shared_ptr<Prepared> takePrefetch(const QString& name) {
  std::shared_future<std::shared_ptr<Prepared>> prepared;
  {
    std::lock_guard lock(g_prefetchMutex);
    auto it = std::find_if(g_prefetches.begin(), g_prefetches.end(), [&](const Prefetch& p) { return p.name == name; });
    if (it == g_prefetches.end()) return nullptr;
    prepared = it->prepared;
    g_prefetches.erase(it);
  }
  return prepared.get();
}

class LottiePlayer : public VectorAnimationPlayer {
 public:
  explicit LottiePlayer(std::unique_ptr<rlottie::Animation> animation, std::shared_future<QImage> firstFrame = {})
      : animation_(std::move(animation)), firstFrame_(std::move(firstFrame)) {
    size_t w = 0, h = 0;
    animation_->size(w, h);
    size_ = QSize(int(w), int(h));
    const double frames = double(animation_->totalFrame());
    const double rate = animation_->frameRate();
    duration_ = frames > 0 && rate > 0 ? frames / rate : 1;
  }

  ~LottiePlayer() override { takeFirstFrame(); }

  bool hasAnimation() const override { return true; }
  double duration() const override { return duration_; }
  QSize animationSize() const override { return size_; }
  int currentFrameIndex() const override { return int(animation_->frameAtPos(currentProgress())); }

  QImage renderFrame(const QSize& pixelSize) const override {
    if (pixelSize.isEmpty()) return {};
    // The frame number counts from the composition's start frame; its last valid value is
    // what the end of the timeline maps to (past it rlottie keeps its previous picture).
    const size_t frame = animation_->frameAtPos(currentProgress());
    takeFirstFrame();
    // A frame drawn ahead (the first, by a prefetch) is shown as it is, once.
    if (bufferFrame_ >= 0 && size_t(bufferFrame_) == frame && buffer_.size() == pixelSize) {
      bufferFrame_ = -1;
      return buffer_;
    }
    bufferFrame_ = -1;
    // The last frame's pixels are drawn over when nobody holds that picture any more: a
    // playing animation then allocates (and faults in) no new picture per frame.
    drawFrame(*animation_, frame, pixelSize, buffer_);
    return buffer_;
  }

 private:
  // Waits for a first frame being drawn ahead with this animation, and keeps it.
  void takeFirstFrame() const {
    if (!firstFrame_.valid()) return;
    QImage frame = firstFrame_.get();
    firstFrame_ = {};
    if (frame.isNull()) return;
    buffer_ = std::move(frame);
    bufferFrame_ = 0;
  }

  std::unique_ptr<rlottie::Animation> animation_;
  mutable std::shared_future<QImage> firstFrame_;
  mutable QImage buffer_;
  mutable int bufferFrame_ = -1;  // the frame buffer_ holds, drawn ahead and not yet shown
  QSize size_;
  double duration_ = 1;
};

class EmptyPlayer : public VectorAnimationPlayer {};

VectorAnimationPlayer::Factory& installedFactory() {
  static VectorAnimationPlayer::Factory factory;
  return factory;
}

}  // namespace

std::unique_ptr<VectorAnimationPlayer> VectorAnimationPlayer::make(const QString& name) {
  if (const Factory& factory = installedFactory()) return factory(name);
  if (const std::shared_ptr<Prepared> prepared = takePrefetch(name); prepared && prepared->animation)
    return std::make_unique<LottiePlayer>(std::move(prepared->animation), std::move(prepared->firstFrame));
  const QString path = bundlePath(name);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning().noquote() << "vector animation" << name << "is not in the bundle";
    return std::make_unique<EmptyPlayer>();
  }
  return fromData(file.readAll(), path);
}

std::unique_ptr<VectorAnimationPlayer> VectorAnimationPlayer::fromData(const QByteArray& json, const QString& key) {
  auto animation = parse(json, key);
  if (!animation) {
    qWarning().noquote() << "vector animation" << key << "is not a readable Lottie document";
    return std::make_unique<EmptyPlayer>();
  }
  return std::make_unique<LottiePlayer>(std::move(animation));
}

void VectorAnimationPlayer::setFactoryForTesting(Factory factory) { installedFactory() = std::move(factory); }

void VectorAnimationPlayer::prefetch(const QString& name, qreal scale) {
  if (installedFactory()) return;
  auto read = std::make_shared<std::promise<std::shared_ptr<Prepared>>>();
  {
    std::lock_guard lock(g_prefetchMutex);
    g_prefetches.push_back({name, read->get_future().share()});
  }
  // Whether the first frame handed over was drawn at build time.
  auto built = std::make_shared<std::atomic<bool>>(false);
  Dispatch::global([name, scale, read, built] {
    auto prepared = std::make_shared<Prepared>();
    const QString path = bundlePath(name);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) prepared->animation = parse(file.readAll(), path);  // else make() says so
    if (!prepared->animation) {
      read->set_value(prepared);
      return;
    }
    std::promise<QImage> drawn;
    prepared->firstFrame = drawn.get_future().share();
    // A player that takes the animation waits for this drawing before it draws with it or
    // lets it go; untaken, it stays with `prepared` until the drawing is done.
    rlottie::Animation* animation = prepared->animation.get();
    read->set_value(prepared);
    size_t w = 0, h = 0;
    animation->size(w, h);
    const QSize pixels(int(std::ceil(double(w) * scale)), int(std::ceil(double(h) * scale)));
    // One drawn at build time is taken as it is, its pages mapped in here rather than by
    // the paint that shows it.
    QImage frame = builtFirstFrame(name, pixels);
    if (!frame.isNull()) {
      mapInPixels(frame);
      *built = true;
    } else if (!pixels.isEmpty()) {
      drawFrame(*animation, 0, pixels, frame);
    }
    drawn.set_value(std::move(frame));
  });
  // One the launch did not take by its first picture is let go then; after a first frame
  // drawn at build time, the library's threads start then, on a worker.
  if (LaunchPaint::isHolding())
    LaunchPaint::afterFirstPaint(nullptr, [name, built] {
      dropPrefetch(name);
      if (*built) Dispatch::global(startRasterThreads);
    });
}

VectorAnimationPlayer::~VectorAnimationPlayer() {
  if (ticker_) ticker_->invalidate();
}

QImage VectorAnimationPlayer::renderFrame(const QSize&) const { return {}; }

int VectorAnimationPlayer::currentFrameIndex() const {
  return int(std::lround(currentProgress() * duration() * kEmptyFrameRate));
}

double VectorAnimationPlayer::fractionAt(qint64 nowMs) const {
  const double span = std::abs(to_ - from_);
  if (span <= 0) return loopMode_ == LoopMode::Loop ? 0 : 1;
  const double f = anchorFraction_ + double(nowMs - anchorMs_) / 1000.0 * speed_ / (span * duration());
  return loopMode_ == LoopMode::Loop ? f - std::floor(f) : std::min(f, 1.0);
}

double VectorAnimationPlayer::progressOf(double fraction) const { return from_ + (to_ - from_) * fraction; }

double VectorAnimationPlayer::currentProgress() const {
  return playing_ ? progressOf(fractionAt(Scheduler::shared().monotonicMs())) : progress_;
}

void VectorAnimationPlayer::setLoopMode(LoopMode mode) {
  if (mode == loopMode_) return;
  if (playing_) {
    anchorFraction_ = fractionAt(Scheduler::shared().monotonicMs());
    anchorMs_ = Scheduler::shared().monotonicMs();
  }
  loopMode_ = mode;
  if (playing_) scheduleEnd();
}

bool VectorAnimationPlayer::setSpeed(double speed) {
  if (!std::isfinite(speed) || speed < 0) return false;
  if (playing_) {
    anchorFraction_ = fractionAt(Scheduler::shared().monotonicMs());
    anchorMs_ = Scheduler::shared().monotonicMs();
  }
  speed_ = speed;
  if (playing_) scheduleEnd();
  return true;
}

void VectorAnimationPlayer::setCurrentProgress(double progress) { interrupt(clampProgress(progress)); }

void VectorAnimationPlayer::play(Completion completion) { play(0, 1, std::move(completion)); }

void VectorAnimationPlayer::play(double fromProgress, double toProgress, Completion completion) {
  Completion replaced = std::exchange(completion_, std::move(completion));
  playing_ = true;
  from_ = clampProgress(fromProgress);
  to_ = clampProgress(toProgress);
  anchorFraction_ = 0;
  anchorMs_ = Scheduler::shared().monotonicMs();
  startClock();
  scheduleEnd();
  lastFrame_ = currentFrameIndex();
  emit frameChanged();
  if (replaced) replaced(false);
}

void VectorAnimationPlayer::pause() {
  if (playing_) interrupt(currentProgress());
}

void VectorAnimationPlayer::stop() { interrupt(0); }

VectorAnimationPlayer::Completion VectorAnimationPlayer::halt(double progress) {
  progress_ = progress;
  playing_ = false;
  ++generation_;
  if (ticker_) {
    ticker_->invalidate();
    ticker_.reset();
  }
  lastFrame_ = currentFrameIndex();
  emit frameChanged();
  return std::exchange(completion_, {});
}

void VectorAnimationPlayer::interrupt(double progress) {
  const bool wasPlaying = playing_;
  const Completion cut = halt(progress);
  if (wasPlaying && cut) cut(false);
}

void VectorAnimationPlayer::completePlay() {
  if (!playing_) return;
  const Completion done = halt(to_);
  if (done) done(true);
  emit finished();
}

void VectorAnimationPlayer::startClock() {
  if (ticker_) return;
  QPointer<VectorAnimationPlayer> self(this);
  ticker_ = Scheduler::shared().repeating(kTickMs, [self] {
    if (self) self->tick();
  });
}

void VectorAnimationPlayer::scheduleEnd() {
  const quint64 generation = ++generation_;
  if (loopMode_ == LoopMode::Loop || speed_ <= 0) return;
  const double seconds = (1 - anchorFraction_) * std::abs(to_ - from_) * duration() / speed_;
  const qint64 ms = qint64(std::ceil(std::max(0.0, seconds) * 1000 - 1e-6));
  Scheduler::shared().after(this, ms, [this, generation] {
    if (generation == generation_ && playing_) completePlay();
  });
}

void VectorAnimationPlayer::tick() {
  const int frame = currentFrameIndex();
  if (frame == lastFrame_) return;
  lastFrame_ = frame;
  emit frameChanged();
}

// ---- fake --------------------------------------------------------------------------------

void FakeVectorAnimationPlayer::setLoopMode(LoopMode mode) {
  record(mode == LoopMode::Loop ? QStringLiteral("loop") : QStringLiteral("once"));
  VectorAnimationPlayer::setLoopMode(mode);
}

bool FakeVectorAnimationPlayer::setSpeed(double speed) {
  record(QStringLiteral("speed %1").arg(speed));
  return VectorAnimationPlayer::setSpeed(speed);
}

void FakeVectorAnimationPlayer::setCurrentProgress(double progress) {
  record(QStringLiteral("progress %1").arg(progress));
  VectorAnimationPlayer::setCurrentProgress(progress);
}

void FakeVectorAnimationPlayer::play(Completion completion) {
  record(QStringLiteral("play"));
  VectorAnimationPlayer::play(0, 1, std::move(completion));
}

void FakeVectorAnimationPlayer::play(double fromProgress, double toProgress, Completion completion) {
  record(QStringLiteral("play %1 %2").arg(fromProgress).arg(toProgress));
  VectorAnimationPlayer::play(fromProgress, toProgress, std::move(completion));
}

void FakeVectorAnimationPlayer::pause() {
  record(QStringLiteral("pause"));
  VectorAnimationPlayer::pause();
}

void FakeVectorAnimationPlayer::stop() {
  record(QStringLiteral("stop"));
  VectorAnimationPlayer::stop();
}

ScopedFakeVectorAnimationPlayers::ScopedFakeVectorAnimationPlayers(double duration) {
  VectorAnimationPlayer::setFactoryForTesting([this, duration](const QString& name) {
    auto player = std::make_unique<FakeVectorAnimationPlayer>(name, duration);
    players.append(player.get());
    return player;
  });
}

ScopedFakeVectorAnimationPlayers::~ScopedFakeVectorAnimationPlayers() {
  VectorAnimationPlayer::setFactoryForTesting({});
}

FakeVectorAnimationPlayer* ScopedFakeVectorAnimationPlayers::last(const QString& name) const {
  for (auto it = players.crbegin(); it != players.crend(); ++it)
    if (*it && (*it)->name() == name) return it->data();
  return nullptr;
}

}  // namespace platform
