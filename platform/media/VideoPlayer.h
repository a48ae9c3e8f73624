#pragma once
// A player of one video clip at a time whose pictures our own view paints: it hands each
// decoded frame to the main thread as a QImage, plays, pauses, seeks, changes clips and says
// when it has played to the end. The screens use it for muted background clips that loop
// (seek to the start at the end) or take turns (the next clip at the end), several at once.
//
// On this machine Qt Multimedia decodes (on its GStreamer backend, see selectMediaBackend);
// tests install a factory of FakeVideoPlayer, which records what it is asked and plays
// nothing until told to.

#include <QImage>
#include <QPainterPath>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/media/WebImage.h"
#include "platform/services/CallRecorder.h"

namespace platform {

// Chooses Qt Multimedia's GStreamer backend unless QT_MEDIA_BACKEND already names one:
// the other backend of this Qt crashes on a machine without an audio device. It also keeps
// OpenGL out of the X11 windows (QT_XCB_GL_INTEGRATION), so video frames never go through
// GL memory, which fails on software GL. Call before
// Qt Multimedia is first used (before the application object is made is safest).
void selectMediaBackend();

// Main thread; its signals arrive there.
class VideoPlayer : public QObject {
  Q_OBJECT
 public:
  using Factory = std::function<std::unique_ptr<VideoPlayer>(const QString& source)>;

  // A paused player of `source`: a file path or a resource path (":/videos/custom.mp4"),
  // or none (empty) until setSource. Made by the installed factory, else by Qt Multimedia.
  // Sound is on until muted or turned down to 0.
  static std::unique_ptr<VideoPlayer> make(const QString& source = {});
  // Installs the factory `make` uses; an empty one restores the machine's.
  static void setFactoryForTesting(Factory factory);

  ~VideoPlayer() override = default;

  virtual void play() = 0;
  virtual void pause() = 0;
  // Moves to `positionMs` from the start; playing or paused stays as it was.
  virtual void seek(qint64 positionMs) = 0;
  // Where the clip is, in milliseconds from its start.
  virtual qint64 position() const = 0;
  // Plays `source` from its start in place of the clip it had (none: empty). Playing or
  // paused stays as it was; a player that reached the end counts as paused. The newest
  // frame stays shown until the new clip's first frame replaces it, so a view never goes
  // blank between two clips.
  virtual void setSource(const QString& source) = 0;
  QString source() const { return source_; }
  virtual void setMuted(bool muted) = 0;
  virtual bool isMuted() const = 0;
  // Loudness from 0 (silent, as muted) to 1 (full); clamped to that range.
  virtual void setVolume(float volume) = 0;
  virtual float volume() const = 0;
  // Whether play() was the last word (a player that has reached the end is not playing).
  virtual bool isPlaying() const = 0;

  // The newest frame; null before the first.
  QImage currentFrame() const { return frame_; }

 signals:
  void frameChanged(const QImage& frame);
  // The clip has played to its last frame; the player stays there, paused.
  void playedToEnd();
  // The clip cannot be played (missing, unreadable, no decoder for it).
  void failed(const QString& error);

 protected:
  explicit VideoPlayer(const QString& source = {}) : source_(source) {}
  void presentFrame(const QImage& frame);
  void setSourceName(const QString& source) { source_ = source; }

 private:
  QString source_;
  QImage frame_;
};

// A player for tests: records "play", "pause", "seek <ms>", "source <source>",
// "muted <true|false>", "volume <v>", and shows, moves on or finishes only when told.
class FakeVideoPlayer : public VideoPlayer, public CallRecorder {
  Q_OBJECT
 public:
  explicit FakeVideoPlayer(const QString& source = {}) : VideoPlayer(source) {}

  void play() override;
  void pause() override;
  void seek(qint64 positionMs) override;
  qint64 position() const override { return position_; }
  void setSource(const QString& source) override;
  void setMuted(bool muted) override;
  bool isMuted() const override { return muted_; }
  void setVolume(float volume) override;
  float volume() const override { return volume_; }
  bool isPlaying() const override { return playing_; }

  // As the real player: shows `frame`; moves on by `ms` when playing (the time a clip
  // plays for); reaches the end (and stops playing).
  void showFrame(const QImage& frame) { presentFrame(frame); }
  void advance(qint64 ms);
  void finishPlaying();
  void fail(const QString& error) { emit failed(error); }

 private:
  qint64 position_ = 0;
  bool muted_ = false;
  float volume_ = 1;
  bool playing_ = false;
};

// Installs a factory of FakeVideoPlayer for its lifetime and keeps the players it made, in
// order (an entry turns null when its player is destroyed). Puts the machine's back after.
class ScopedFakeVideoPlayers {
 public:
  ScopedFakeVideoPlayers();
  ~ScopedFakeVideoPlayers();
  ScopedFakeVideoPlayers(const ScopedFakeVideoPlayers&) = delete;
  ScopedFakeVideoPlayers& operator=(const ScopedFakeVideoPlayers&) = delete;

  QList<QPointer<FakeVideoPlayer>> players;
  // The newest player made, or null.
  FakeVideoPlayer* last() const { return players.isEmpty() ? nullptr : players.last().data(); }
};

// Where a frame of `frameSize` is drawn to fill `bounds` keeping its aspect ratio: scaled
// until it covers the bounds, centred; what falls outside is clipped.
QRectF aspectFillRect(const QSizeF& frameSize, const QRectF& bounds);

// The view of a player: paints its newest frame aspect-fill, clipped to the view (and to
// its rounded corners, when some are), over nothing (what is under the view shows until
// the first frame). Takes no touches; views placed above it draw over the video. Follows
// the player it is given; never owns it.
class VideoPlayerView : public QWidget {
  Q_OBJECT
 public:
  explicit VideoPlayerView(QWidget* parent = nullptr);
  void setPlayer(VideoPlayer* player);
  VideoPlayer* player() const { return player_; }
  // Where the current frame lands in the view's coordinates; empty without a frame.
  QRectF frameRect() const;
  // Rounds `corners` (RectCorner flags) by `radius` points.
  void setCornerRadius(qreal radius, unsigned corners = AllCorners);
  qreal cornerRadius() const { return cornerRadius_; }
  unsigned roundedCorners() const { return corners_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<VideoPlayer> player_;
  QMetaObject::Connection frameConnection_;
  qreal cornerRadius_ = 0;
  unsigned corners_ = AllCorners;
  // The current frame as painted, and the frame it was made from.
  QImage shown_;
  qint64 shownFrom_ = 0;
};

// The outline of `rect` with `corners` (RectCorner flags) rounded by `radius`, each radius
// at most half the shorter side.
QPainterPath roundedRectPath(const QRectF& rect, qreal radius, unsigned corners);

}  // namespace platform
