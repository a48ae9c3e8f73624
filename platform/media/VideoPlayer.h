#pragma once
// A player of one video clip at a time whose pictures our own view paints: it hands each
// decoded frame to the main thread as a QImage, plays, pauses, seeks, changes clips and says
// when it has played to the end. The screens use it for muted background clips that loop
// (seek to the start at the end) or take turns (the next clip at the end), several at once.
//
// Only what is on screen decodes. A player decodes while it has been asked to play and a view
// showing it is on screen (see VideoPlayerView::isOnScreen); otherwise its pipeline is paused
// at once and, after a short grace, let go, its last frame kept as a still, its place kept
// for when it is shown again. The process holds at most kMaxLivePipelines pipelines; a player
// that wants one beyond that shows its still until one is free. What a screen asked for
// (play, pause) is never changed by this: a clip a screen paused stays paused when it shows.
// Pictures only: the clips are muted, and no sound is ever decoded or played.
//
// On this machine pipelines are built with GStreamer in the video module, made, driven and
// torn down on a queue of their own, so the main thread never waits for them. Tests install a
// factory of FakeVideoPlayer, which records what it is asked and plays nothing until told to.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <future>
#include <memory>

#include "platform/media/VideoClip.h"
#include "platform/media/WebImage.h"
#include "platform/services/CallRecorder.h"

namespace platform {

class VideoPlayerView;

// Chooses Qt Multimedia's GStreamer backend (the camera's) unless QT_MEDIA_BACKEND already
// names one: the other backend of this Qt crashes on a machine without an audio device. It
// also keeps OpenGL out of the X11 windows (QT_XCB_GL_INTEGRATION), so camera frames never go
// through GL memory, which fails on software GL. Call before Qt Multimedia is first used
// (before the application object is made is safest).
void selectMediaBackend();

// Main thread; its signals arrive there.
class VideoPlayer : public QObject {
  Q_OBJECT
 public:
  using Factory = std::function<std::unique_ptr<VideoPlayer>(const QString& source)>;

  // The most pipelines the process holds at once: as many as the tool list shows cards.
  static constexpr int kMaxLivePipelines = 5;
  // How long a clip out of sight keeps its pipeline, paused, before letting go of it: a tab
  // switched away from and back, or a card scrolled just off and on, resumes at once.
  static constexpr qint64 kReleaseGraceMs = 1000;
  // How long a view's first paint may wait for a poster that is being read (never for one
  // being taken from its clip): the launch's first screen shows its poster, not black.
  static constexpr qint64 kFirstPaintPosterWaitMs = 50;

  // A paused player of `source`: a file path or a resource path (":/videos/custom.mp4"),
  // or none (empty) until setSource. Made by the installed factory, else the machine's. Its
  // poster starts loading at once; while the launch holds back what its first picture does
  // not need (see LaunchPaint), a poster not read ahead for that picture loads after it,
  // unless a paint asks for it first.
  static std::unique_ptr<VideoPlayer> make(const QString& source = {});
  // Starts reading the poster of `source` ahead of the player made for it (see
  // VideoClip::readPosterAhead), for a clip on the launch's first screen. Nothing while a
  // test's factory is installed: its players never take it.
  static void readPosterAhead(const QString& source);
  // Installs the factory `make` uses; an empty one restores the machine's.
  static void setFactoryForTesting(Factory factory);
  // The pipelines players hold now, across the process.
  static int livePipelineCount();

  ~VideoPlayer() override;

  virtual void play();
  virtual void pause();
  // Moves to `positionMs` from the start; playing or paused stays as it was.
  virtual void seek(qint64 positionMs);
  // Where the clip is, in milliseconds from its start (kept while its pipeline is let go).
  qint64 position() const { return position_; }
  // Plays `source` from its start in place of the clip it had (none: empty). Playing or
  // paused stays as it was; a player that reached the end counts as paused. Until the new
  // clip's poster or first frame is in, the newest frame stays shown, so a view never goes
  // blank between two clips.
  virtual void setSource(const QString& source);
  QString source() const { return source_; }
  // Kept for the callers that set them; nothing is ever heard (see above).
  virtual void setMuted(bool muted);
  bool isMuted() const { return muted_; }
  // Loudness from 0 (silent, as muted) to 1 (full); clamped to that range.
  virtual void setVolume(float volume);
  float volume() const { return volume_; }
  // Whether play() was the last word (a player that has reached the end is not playing).
  bool isPlaying() const { return playing_; }

  // The newest decoded frame (the still, once the pipeline is let go); null before the first.
  QImage currentFrame() const { return frame_; }
  // The first picture of the current clip, once loaded and until the clip's own frames come;
  // null before and after, or when it has none.
  QImage poster() const;
  // What a view shows: the current clip's newest frame, else its poster, else the last frame
  // of the clip before it.
  QImage picture() const;
  // Waits up to `ms` for the current clip's poster when there is nothing to show yet and
  // the poster is being read from where it is kept. For a view's first paint.
  void awaitPoster(qint64 ms) const;

  // Whether a view showing it is on screen. A player no view has ever shown is its owner's
  // business and counts as shown; one whose views have all gone counts as not.
  bool isOnScreen() const { return onScreen_; }
  bool hasPipeline() const { return pipeline_ != nullptr; }
  // Whether its pipeline is playing now.
  bool isDecoding() const { return pipeline_ && pipelinePlaying_; }

 signals:
  // A decoded frame; the view is told through pictureChanged.
  void frameChanged(const QImage& frame);
  // What picture() gives has changed (a frame, or the poster came in).
  void pictureChanged();
  // The clip has played to its last frame; the player stays there, paused.
  void playedToEnd();
  // The clip cannot be played (missing, unreadable, no decoder for it).
  void failed(const QString& error);

 protected:
  explicit VideoPlayer(const QString& source = {});

  // What decodes one clip for a player while it may: made when the player gets a slot (paused
  // at the place asked for), destroyed when it lets go or changes clips. It reports through
  // presentFrame, reachedEnd and fail. Main thread; every call returns at once.
  class Pipeline {
   public:
    virtual ~Pipeline() = default;
    virtual void setPlaying(bool playing) = 0;
    virtual void seek(qint64 positionMs) = 0;
  };
  virtual std::unique_ptr<Pipeline> openPipeline(const QString& source, qint64 startMs) = 0;

  // The poster of `source` (see VideoClip::loadPoster); `ready` runs on the main thread when it
  // is in, unless the picture is ready on return.
  virtual VideoClip::Poster loadPoster(const QString& source, std::function<void(const QImage&)> ready) = 0;

  // A decoded frame of the current clip, at `positionMs` (-1: not known).
  void presentFrame(const QImage& frame, qint64 positionMs = -1);
  // The clip has played to its end: reported once, the player now counts as paused.
  void reachedEnd();
  // The clip cannot be played: reported once per clip (or until asked to play again).
  void fail(const QString& error);
  void setPosition(qint64 positionMs) { position_ = positionMs; }
  // The pixels of the largest view showing the player (empty when none does): the size its
  // pictures are best decoded at.
  QSize viewPixels() const;

 private:
  friend class VideoPlayerView;
  friend class LivePipelines;
  friend class VisibilityWatch;

  void attachView(VideoPlayerView* view);
  void detachView(VideoPlayerView* view);
  // Looks at the views again and decides what the pipeline does: at once, or on the next
  // turn of the event loop (once however often it is asked for).
  void update();
  void scheduleUpdate();
  bool wantsPipeline() const;
  void startPipeline();
  void releasePipeline();
  void startGrace();
  void cancelGrace();
  void requestPoster() const;
  // Whether the newest frame is of the current clip.
  bool hasOwnFrame() const;

  QString source_;
  bool playing_ = false;
  bool muted_ = false;
  float volume_ = 1;
  qint64 position_ = 0;
  bool failed_ = false;

  QImage frame_;
  QString frameSource_;
  mutable QString posterSource_;
  mutable QImage poster_;
  mutable VideoClip::Poster posterLoad_;
  mutable bool posterAsked_ = false;

  QList<QPointer<VideoPlayerView>> views_;
  bool governed_ = false;
  bool onScreen_ = true;

  std::unique_ptr<Pipeline> pipeline_;
  bool pipelinePlaying_ = false;
  bool inGrace_ = false;
  quint64 graceToken_ = 0;
  bool updateQueued_ = false;
  bool heldForLaunch_ = false;
};

// A player for tests: records "play", "pause", "seek <ms>", "source <source>",
// "muted <true|false>", "volume <v>", and shows, moves on or finishes only when told. Its
// pipelines are stand-ins too, recording in pipelineCalls(): "open <source> at <ms>",
// "play", "pause", "seek <ms>", "close".
class FakeVideoPlayer : public VideoPlayer, public CallRecorder {
  Q_OBJECT
 public:
  // `posters` (not owned, may be null) gives each clip's poster, ready at once.
  explicit FakeVideoPlayer(const QString& source = {}, const QHash<QString, QImage>* posters = nullptr)
      : VideoPlayer(source), posters_(posters) {}

  void play() override;
  void pause() override;
  void seek(qint64 positionMs) override;
  void setSource(const QString& source) override;
  void setMuted(bool muted) override;
  void setVolume(float volume) override;

  // As the real player: shows `frame`; moves on by `ms` when playing (the time a clip
  // plays for); reaches the end (and stops playing).
  void showFrame(const QImage& frame) { presentFrame(frame, position()); }
  void advance(qint64 ms);
  void finishPlaying() { reachedEnd(); }
  void fail(const QString& error) { VideoPlayer::fail(error); }

  QStringList pipelineCalls() const { return *pipelineCalls_; }
  void clearPipelineCalls() { pipelineCalls_->clear(); }

 protected:
  std::unique_ptr<Pipeline> openPipeline(const QString& source, qint64 startMs) override;
  VideoClip::Poster loadPoster(const QString& source, std::function<void(const QImage&)> ready) override;

 private:
  class StandIn;
  const QHash<QString, QImage>* posters_;
  std::shared_ptr<QStringList> pipelineCalls_ = std::make_shared<QStringList>();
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
  // The posters the players made from now on find, by clip.
  QHash<QString, QImage> posters;
  // The newest player made, or null.
  FakeVideoPlayer* last() const { return players.isEmpty() ? nullptr : players.last().data(); }
};

// Where a frame of `frameSize` is drawn to fill `bounds` keeping its aspect ratio: scaled
// until it covers the bounds, centred; what falls outside is clipped.
QRectF aspectFillRect(const QSizeF& frameSize, const QRectF& bounds);

// The view of a player: paints its picture (newest frame, else poster) aspect-fill, clipped
// to the view (and to its rounded corners, when some are), over nothing (what is under the
// view shows until there is a picture). Takes no touches; views placed above it draw over the
// video. Follows the player it is given; never owns it. It is also where a player learns
// whether it is seen.
class VideoPlayerView : public QWidget {
  Q_OBJECT
 public:
  explicit VideoPlayerView(QWidget* parent = nullptr);
  ~VideoPlayerView() override;
  void setPlayer(VideoPlayer* player);
  VideoPlayer* player() const { return player_; }
  // Where the current picture lands in the view's coordinates; empty without one.
  QRectF frameRect() const;
  // Readies the view's first paint with its player: waits, once and at most
  // VideoPlayer::kFirstPaintPosterWaitMs, for a poster being read. The first paint does this
  // itself; whoever judges that paint before it runs (the launch's content-paint watch) calls
  // it first, so that both see the picture the paint shows.
  void readyFirstPaint();
  // Rounds `corners` (RectCorner flags) by `radius` points.
  void setCornerRadius(qreal radius, unsigned corners = AllCorners);
  qreal cornerRadius() const { return cornerRadius_; }
  unsigned roundedCorners() const { return corners_; }
  // Whether any of the view can be seen: it and its parents are shown, its window is not
  // minimised, and it is neither clipped away (a cell scrolled off, a carousel's other page)
  // nor covered whole by opaque views above it (a screen pushed or presented over it), nor
  // faded out.
  bool isOnScreen() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void lookAgain();
  // Cuts the rounded corners out of shown_, a frame at the view's own pixels.
  void cutCorners(qreal ratio);

  QPointer<VideoPlayer> player_;
  QMetaObject::Connection pictureConnection_;
  qreal cornerRadius_ = 0;
  unsigned corners_ = AllCorners;
  bool painted_ = false;
  // The current picture as painted, and the picture it was made from.
  QImage shown_;
  qint64 shownFrom_ = 0;
  QImage cornerMask_;  // the rounded outline at the view's pixels, opaque inside
};

// The outline of `rect` with `corners` (RectCorner flags) rounded by `radius`, each radius
// at most half the shorter side.
QPainterPath roundedRectPath(const QRectF& rect, qreal radius, unsigned corners);

}  // namespace platform
