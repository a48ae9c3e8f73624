#pragma once
// The platform's block animation of views: over `durationMs`, `animations` is called each
// frame with the eased progress (ease in, ease out) from 0 to 1, and lastly with exactly
// 1; then `completion(true)` runs. The callers move their views from the progress. Time
// runs on the shared scheduler, so tests drive it on virtual time.
//
// The animation belongs to `owner`: when the owner is destroyed it stops and nothing more
// runs. cancel() stops it where it is and runs `completion(false)`.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace platform {

class Timer;

class ViewAnimation : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kFrameMs = 16;

  // Starts at once; returns the running animation (null when `owner` is).
  static QPointer<ViewAnimation> animate(QObject* owner, qint64 durationMs,
                                         std::function<void(qreal progress)> animations,
                                         std::function<void(bool finished)> completion = {});
  ~ViewAnimation() override;

  bool isRunning() const { return running_; }
  void cancel();

  // The platform's default curve.
  static qreal easeInOut(qreal linear);

 private:
  ViewAnimation(QObject* owner, qint64 durationMs, std::function<void(qreal)> animations,
                std::function<void(bool)> completion);
  void tick();
  void end(bool finished);

  qint64 start_ = 0;
  qint64 duration_;
  std::function<void(qreal)> animations_;
  std::function<void(bool)> completion_;
  std::shared_ptr<Timer> timer_;
  bool running_ = true;
};

}  // namespace platform
