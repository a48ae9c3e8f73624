#pragma once
// The moving part of a screen transition: a progress from 0 to 1 animated with a
// QPropertyAnimation, applied to the views by the caller's function. A transition can be
// driven by hand (the back swipe follows the finger) and then run to either end.

#include <QObject>
#include <QPointer>

#include <functional>

class QPropertyAnimation;

namespace platform {

class ViewTransition : public QObject {
  Q_OBJECT
  Q_PROPERTY(qreal progress READ progress WRITE setProgress)
 public:
  static constexpr int kDurationMs = 300;

  using Apply = std::function<void(qreal progress)>;
  explicit ViewTransition(Apply apply, QObject* parent = nullptr);
  ~ViewTransition() override;

  qreal progress() const { return progress_; }
  void setProgress(qreal p);

  // Moves from the current progress to `target`; `done` runs once on arrival, at once when
  // not animated. A run already under way is abandoned without its `done`.
  void run(qreal target, bool animated, std::function<void()> done);
  // Jumps to the target of the run under way and runs its `done`.
  void finish();
  bool isRunning() const { return running_; }

 private:
  void complete();
  Apply apply_;
  qreal progress_ = 0;
  qreal target_ = 0;
  bool running_ = false;
  std::function<void()> done_;
  QPointer<QPropertyAnimation> animation_;
};

}  // namespace platform
