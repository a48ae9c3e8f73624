#pragma once
// A player of one vector animation (Lottie JSON): plays once or in a loop, at a speed, over
// the whole timeline or a stretch of it, and paints the picture at its current point into a
// QImage. Its clock is the shared scheduler, so tests play animations on virtual time.
//
// The application's animations are bundle resources, ":/animations/<name>.json", drawn by
// rlottie. Tests may install a factory of FakeVectorAnimationPlayer, which keeps the same
// timing but draws nothing, records what it is asked and can be finished by hand.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

#include "platform/services/CallRecorder.h"

namespace platform {

class Timer;

// Main thread; its signals and completions arrive there.
class VectorAnimationPlayer : public QObject {
  Q_OBJECT
 public:
  enum class LoopMode { PlayOnce, Loop };
  // `finished` is true when the play reached its end, false when it was cut short (paused,
  // stopped, moved by hand or replaced by another play).
  using Completion = std::function<void(bool finished)>;
  using Factory = std::function<std::unique_ptr<VectorAnimationPlayer>(const QString& name)>;

  // A stopped player of the bundle's animation `name`, made by the installed factory, else
  // drawn by rlottie. A missing or unreadable animation gives a player without data (one
  // console line says so): it keeps time over one second and draws nothing.
  static std::unique_ptr<VectorAnimationPlayer> make(const QString& name);
  // A player of the Lottie document `json`; `key` names it for the parsed-model cache.
  static std::unique_ptr<VectorAnimationPlayer> fromData(const QByteArray& json, const QString& key);
  // Installs the factory `make` uses; an empty one restores the machine's.
  static void setFactoryForTesting(Factory factory);
  // Starts reading the bundle's animation `name` and drawing its first frame `scale` times
  // its size on a worker thread, for the next machine-made player of `name` to take (waiting
  // for it if need be): a launch prepares its first screen's animation while it sets up.
  // A `scale` of 0 reads the animation only: for one that shows later than the first picture,
  // whose frame would be drawn for nothing while the launch is busy. Main thread.
  static void prefetch(const QString& name, qreal scale);

  ~VectorAnimationPlayer() override;

  // Whether the animation's data loaded.
  virtual bool hasAnimation() const { return false; }
  // Seconds of one pass at speed 1: (end frame - start frame) / frame rate; 1 without data.
  virtual double duration() const { return 1; }
  // The composition's own size in points; empty without data.
  virtual QSize animationSize() const { return {}; }
  // The picture at the current point, `pixelSize` large, transparent where nothing is drawn;
  // null without data.
  virtual QImage renderFrame(const QSize& pixelSize) const;
  // The frame the current point falls on; changes when the picture does.
  virtual int currentFrameIndex() const;

  LoopMode loopMode() const { return loopMode_; }
  // Takes effect on a running play from where it stands.
  virtual void setLoopMode(LoopMode mode);
  double speed() const { return speed_; }
  // A multiple of the natural pace; negative or not finite values are refused (false).
  virtual bool setSpeed(double speed);

  // Where the animation stands, 0 (start) to 1 (end).
  double currentProgress() const;
  // Moves to `progress` (clamped to 0..1), ending a running play.
  virtual void setCurrentProgress(double progress);
  bool isPlaying() const { return playing_; }

  // Plays the whole timeline from the start: once, or for ever when looping.
  virtual void play(Completion completion = {});
  // Plays from `fromProgress` to `toProgress` (backwards when the second is smaller); a loop
  // repeats that stretch. Starting where the animation already stands and ending at 1 plays
  // "from the current point to the end".
  virtual void play(double fromProgress, double toProgress, Completion completion = {});
  // Holds the animation where it stands.
  virtual void pause();
  // Back to the start.
  virtual void stop();

 signals:
  // The picture changed (a new frame while playing, or a jump).
  void frameChanged();
  // A play reached its end; its completion has run.
  void finished();

 protected:
  VectorAnimationPlayer() = default;
  // Ends the running play at its end point now, as if its time had come.
  void completePlay();

 private:
  void startClock();
  void scheduleEnd();
  double fractionAt(qint64 nowMs) const;
  double progressOf(double fraction) const;
  Completion halt(double progress);
  void interrupt(double progress);
  void tick();

  LoopMode loopMode_ = LoopMode::PlayOnce;
  double speed_ = 1;
  bool playing_ = false;
  double progress_ = 0;  // while stopped or paused
  // The running play: its stretch, and the fraction of it reached at anchorMs_.
  double from_ = 0, to_ = 1;
  double anchorFraction_ = 0;
  qint64 anchorMs_ = 0;
  Completion completion_;
  std::shared_ptr<Timer> ticker_;
  quint64 generation_ = 0;  // tells a stale end call from the running play's
  int lastFrame_ = -1;
};

// A player for tests: the real player's timing with no picture, and a record of calls:
// "play", "play <from> <to>", "pause", "stop", "progress <p>", "speed <s>", "loop", "once".
class FakeVectorAnimationPlayer : public VectorAnimationPlayer, public CallRecorder {
  Q_OBJECT
 public:
  explicit FakeVectorAnimationPlayer(const QString& name = {}, double duration = 1)
      : name_(name), duration_(duration) {}

  QString name() const { return name_; }
  double duration() const override { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }

  void setLoopMode(LoopMode mode) override;
  bool setSpeed(double speed) override;
  void setCurrentProgress(double progress) override;
  void play(Completion completion = {}) override;
  void play(double fromProgress, double toProgress, Completion completion = {}) override;
  void pause() override;
  void stop() override;
  // Ends the running play now, as its time would.
  void finishPlaying() { completePlay(); }

 private:
  QString name_;
  double duration_;
};

// Installs a factory of FakeVectorAnimationPlayer for its lifetime and keeps the players it
// made, in order (an entry turns null when its player is destroyed).
class ScopedFakeVectorAnimationPlayers {
 public:
  // `duration`: the length the fakes report (1, an animation without data, by default).
  explicit ScopedFakeVectorAnimationPlayers(double duration = 1);
  ~ScopedFakeVectorAnimationPlayers();
  ScopedFakeVectorAnimationPlayers(const ScopedFakeVectorAnimationPlayers&) = delete;
  ScopedFakeVectorAnimationPlayers& operator=(const ScopedFakeVectorAnimationPlayers&) = delete;

  QList<QPointer<FakeVectorAnimationPlayer>> players;
  // The newest player made, or null; the newest of animation `name`, or null.
  FakeVectorAnimationPlayer* last() const { return players.isEmpty() ? nullptr : players.last().data(); }
  FakeVectorAnimationPlayer* last(const QString& name) const;
};

}  // namespace platform
