#include "platform/media/VideoPlayer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/media/MediaModule.h"
#include "platform/media/VideoFrameRelay.h"

namespace platform {

void selectMediaBackend() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  // Everything here paints with the raster engine. When Qt offers an OpenGL context on X11,
  // the GStreamer backend hands it to the pipeline, which then decodes into GL memory; on a
  // software GL (a virtual display) that pipeline stops at once with "Internal data stream
  // error", and the clip freezes on its first frame. Without GL integration the frames come
  // in system memory, which is what the player reads anyway.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
}

namespace {

QMutex g_factoryMutex;
VideoPlayer::Factory g_factory;

// A resource clip as a file of the caches folder, named by its content so that a changed clip
// never plays an older copy; written once, atomically. Empty, with `why`, when that fails.
// The backend cannot open ":/" paths, and handing it the resource as a device is not safe: it
// reads the device from its own streaming thread, and a seek racing that read gives the
// demuxer torn data (the clip then never reaches its end).
QString fileForResource(const QString& source, QString* why) {
  QFile resource(source);
  if (!resource.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("no clip at %1").arg(source);
    return {};
  }
  const QByteArray bytes = resource.readAll();
  const QString folder = Folders::caches() + QStringLiteral("/clips");
  const QString suffix = source.mid(source.lastIndexOf(QLatin1Char('.')));
  const QString path = folder + QLatin1Char('/') +
                       QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + suffix;
  if (QFileInfo(path).size() == bytes.size()) return path;
  QString error;
  if (!QDir().mkpath(folder)) error = QStringLiteral("the folder cannot be made");
  if (!error.isEmpty() || !DurableFile::replace(path, bytes, &error)) {
    *why = QStringLiteral("the clip %1 cannot be copied to %2: %3").arg(source, folder, error);
    return {};
  }
  return path;
}

// Qt Multimedia's player (through the media module). A resource clip plays from its copy in
// the caches folder; a file on disk is handed over by its address. With sound off (muted or
// volume 0) no audio output is attached at all (nor before the first play), so a machine
// without an audio device plays the picture alone. While the launch has not shown its first
// picture the pipeline is not made yet (one costs tens of milliseconds and megabytes): what
// the player is told is kept and handed over once it is.
class QtVideoPlayer : public VideoPlayer {
 public:
  explicit QtVideoPlayer(const QString& source)
      : VideoPlayer(source), relay_(this, [this](const QImage& frame) { presentFrame(frame); }) {
    LaunchPaint::afterFirstPaint(this, [this] { start(); });
  }

  ~QtVideoPlayer() override {
    relay_.detach();
    b_.reset();
  }

  void play() override {
    playing_ = true;
    if (!b_) return;
    updateAudio();
    b_->play();
  }
  void pause() override {
    playing_ = false;
    if (b_) b_->pause();
  }
  void seek(qint64 positionMs) override {
    positionMs = qMax<qint64>(0, positionMs);
    // The backend drops a position given before the clip has buffered: it is kept until then.
    if (b_ && !opening()) {
      b_->setPosition(positionMs);
      startAt_ = -1;
    } else {
      startAt_ = positionMs;
    }
  }
  qint64 position() const override { return startAt_ >= 0 ? startAt_ : b_ ? b_->position() : 0; }
  void setSource(const QString& source) override {
    setSourceName(source);
    startAt_ = -1;
    if (!b_) {
      QString why;
      if (started_ && !source.isEmpty() && !mediamodule::load(&why)) failLater(why);
      return;
    }
    // The relay passes on only real pictures: what is shown stays until the new clip's
    // first frame.
    load(source);
    if (playing_ && !source.isEmpty()) b_->play();
  }
  void setMuted(bool muted) override {
    muted_ = muted;
    updateAudio();
  }
  bool isMuted() const override { return muted_; }
  void setVolume(float volume) override {
    volume_ = qBound(0.0f, volume, 1.0f);
    updateAudio();
  }
  float volume() const override { return volume_; }
  bool isPlaying() const override { return playing_; }

 private:
  using Status = mediamodule::Status;

  void start() {
    if (started_) return;
    started_ = true;
    QString why;
    const mediamodule::Module* module = mediamodule::load(&why);
    if (!module) {
      if (!source().isEmpty()) failLater(why);
      return;
    }
    mediamodule::PlaybackEvents events;
    events.frame = relay_.input();
    events.status = [this](Status status) {
      // (The pipeline takes a position once it has buffered, which a paused one does when
      // it is first played.)
      if (startAt_ >= 0 && status == Status::Buffered) {
        b_->setPosition(std::exchange(startAt_, -1));
      } else if (status == Status::Ended) {
        playing_ = false;
        emit playedToEnd();
      } else if (status == Status::Invalid) {
        fail(QStringLiteral("the clip cannot be played"));
      }
    };
    events.error = [this](const QString& text) {
      fail(text.isEmpty() ? QStringLiteral("the clip cannot be played") : text);
    };
    b_ = module->makePlayback(std::move(events));
    load(source());
    if (playing_ && !source().isEmpty()) play();
  }

  // Whether the clip has not buffered since it was opened (it does once first played).
  bool opening() const {
    const Status status = b_->status();
    return status == Status::Loading || status == Status::Loaded || (status == Status::NoMedia && !source().isEmpty());
  }

  void load(const QString& source) {
    ++generation_;
    failed_ = false;
    if (source.isEmpty()) {
      b_->setSource(QUrl());
      return;
    }
    QString file = source;
    if (source.startsWith(QLatin1Char(':'))) {
      QString why;
      file = fileForResource(source, &why);
      if (file.isEmpty()) {
        b_->setSource(QUrl());
        failLater(why);
        return;
      }
    } else if (!QFile::exists(source)) {
      b_->setSource(QUrl());
      failLater(QStringLiteral("no clip at %1").arg(source));
      return;
    }
    b_->setSource(QUrl::fromLocalFile(file));
  }

  void updateAudio() {
    if (!b_) return;
    if (muted_ || volume_ <= 0) {
      b_->setSound(false, 0);
      soundOn_ = false;
      return;
    }
    // An output is attached at the first play with sound, then follows the volume.
    if (playing_ || soundOn_) {
      b_->setSound(true, volume_);
      soundOn_ = true;
    }
  }

  void fail(const QString& error) {
    if (failed_) return;
    failed_ = true;
    playing_ = false;
    emit failed(error);
  }

  // A failure found while the clip is being opened reaches a caller who has connected by
  // then; one of a clip replaced meanwhile is dropped.
  void failLater(const QString& error) {
    QMetaObject::invokeMethod(
        this, [this, error, generation = generation_] { if (generation == generation_) fail(error); },
        Qt::QueuedConnection);
  }

  VideoFrameRelay relay_;
  std::unique_ptr<mediamodule::Playback> b_;
  bool started_ = false;
  qint64 startAt_ = -1;  // a seek asked for before the clip had buffered (-1: none)
  bool muted_ = false;
  float volume_ = 1;
  bool playing_ = false;
  bool soundOn_ = false;
  bool failed_ = false;
  quint64 generation_ = 0;
};

}  // namespace

std::unique_ptr<VideoPlayer> VideoPlayer::make(const QString& source) {
  Factory factory;
  {
    QMutexLocker lock(&g_factoryMutex);
    factory = g_factory;
  }
  if (factory) return factory(source);
  return std::make_unique<QtVideoPlayer>(source);
}

void VideoPlayer::setFactoryForTesting(Factory factory) {
  QMutexLocker lock(&g_factoryMutex);
  g_factory = std::move(factory);
}

void VideoPlayer::presentFrame(const QImage& frame) {
  frame_ = frame;
  emit frameChanged(frame);
}

// ---- fake ----------------------------------------------------------------------------

void FakeVideoPlayer::play() {
  playing_ = true;
  record(QStringLiteral("play"));
}

void FakeVideoPlayer::pause() {
  playing_ = false;
  record(QStringLiteral("pause"));
}

void FakeVideoPlayer::seek(qint64 positionMs) {
  position_ = qMax<qint64>(0, positionMs);
  record(QStringLiteral("seek %1").arg(position_));
}

void FakeVideoPlayer::setSource(const QString& source) {
  setSourceName(source);
  position_ = 0;
  record(QStringLiteral("source %1").arg(source));
}

void FakeVideoPlayer::setVolume(float volume) {
  volume_ = qBound(0.0f, volume, 1.0f);
  record(QStringLiteral("volume %1").arg(volume_));
}

void FakeVideoPlayer::advance(qint64 ms) {
  if (playing_) position_ += qMax<qint64>(0, ms);
}

void FakeVideoPlayer::setMuted(bool muted) {
  muted_ = muted;
  record(muted ? QStringLiteral("muted true") : QStringLiteral("muted false"));
}

void FakeVideoPlayer::finishPlaying() {
  playing_ = false;
  emit playedToEnd();
}

ScopedFakeVideoPlayers::ScopedFakeVideoPlayers() {
  VideoPlayer::setFactoryForTesting([this](const QString& source) {
    auto player = std::make_unique<FakeVideoPlayer>(source);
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

void VideoPlayerView::setPlayer(VideoPlayer* player) {
  if (player_ == player) return;
  disconnect(frameConnection_);
  player_ = player;
  if (player_)
    frameConnection_ = connect(player_, &VideoPlayer::frameChanged, this, qOverload<>(&QWidget::update));
  update();
}

QRectF VideoPlayerView::frameRect() const {
  if (!player_) return {};
  const QImage frame = player_->currentFrame();
  // The frame's own pixels decide its shape; a device pixel ratio only says how dense it is.
  return aspectFillRect(frame.size(), rect());
}

void VideoPlayerView::setCornerRadius(qreal radius, unsigned corners) {
  cornerRadius_ = qMax<qreal>(0, radius);
  corners_ = corners & AllCorners;
  shownFrom_ = 0;
  update();
}

void VideoPlayerView::paintEvent(QPaintEvent*) {
  if (!player_) return;
  const QImage frame = player_->currentFrame();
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
    shown_ = QImage(pixels, rounded || frame.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                               : QImage::Format_RGB32);
    shown_.setDevicePixelRatio(ratio);
    shown_.fill(Qt::transparent);
    QPainter s(&shown_);
    s.setRenderHint(QPainter::SmoothPixmapTransform);
    if (rounded) {
      s.setRenderHint(QPainter::Antialiasing);
      s.setClipPath(roundedRectPath(rect(), cornerRadius_, corners_));
    }
    s.drawImage(target, frame);
    shownFrom_ = frame.cacheKey();
  }
  p.drawImage(QPointF(0, 0), shown_);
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
