#pragma once
// Block animations of views, as the phone has them: the frames and alphas that a block of
// changes sets through setViewFrame and setViewAlpha move from their values when the block
// runs to the values it sets, over a duration, on the shared scheduler (so on virtual time
// in tests). Outside a block the same calls apply at once. Main thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

class Timer;

// A view's alpha, 0 (transparent) to 1 (opaque), applied to the view and all it holds. A
// view at alpha 0 takes no touches: they go to what lies beneath, as on the phone.
qreal viewAlpha(const QWidget* view);
void setViewAlpha(QWidget* view, qreal alpha);
// The view's frame in its parent's coordinates.
void setViewFrame(QWidget* view, const QRect& frame);
// Puts `view` into `parent`, above its siblings, shown.
void addSubview(QWidget* parent, QWidget* view);
// Takes `view` out of its parent. It is hidden and lives on until its owner deletes it.
void removeFromSuperview(QWidget* view);

class ViewAnimation : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kFrameMs = 16;
  enum class Curve { EaseInOut, EaseIn, EaseOut, Linear };
  using Completion = std::function<void(bool finished)>;

  // Runs `changes` now, and animates what it set over `seconds` with `curve`; `completion`
  // runs once at the end, exactly `seconds` later. A frame or alpha set again by a later
  // animation (or outside any) is taken from this one, which still completes. Without
  // animation (no duration, or inside performWithoutAnimation) the changes apply at once
  // and the completion runs before this returns. `finished` is true once the views stand
  // at their end values.
  static QPointer<ViewAnimation> animate(double seconds, const std::function<void()>& changes,
                                         Completion completion = {}, Curve curve = Curve::EaseInOut);
  // Runs `changes` with every animation they ask for applied at once.
  static void performWithoutAnimation(const std::function<void()>& changes);
  static bool areAnimationsEnabled();

  // Jumps to the end values and completes now.
  void finish();
  bool isRunning() const { return running_; }
  qint64 durationMs() const { return durationMs_; }
  qint64 elapsedMs() const;

  // Collects the animations started while it lives (the animations of one transition).
  class Recorder {
   public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    QList<QPointer<ViewAnimation>> animations;

   private:
    Recorder* outer_;
  };

  ~ViewAnimation() override;

 private:
  struct Track;
  ViewAnimation(qint64 durationMs, Curve curve, Completion completion);
  void record(QWidget* view, int property, const QRectF& to, qreal toAlpha);
  void start();
  void tick();
  void apply(qreal eased);
  void dropTrack(QWidget* view, int property);

  friend void setViewFrame(QWidget*, const QRect&);
  friend void setViewAlpha(QWidget*, qreal);

  qint64 durationMs_;
  Curve curve_;
  Completion completion_;
  qint64 startMs_ = 0;
  bool running_ = false;
  std::vector<std::unique_ptr<Track>> tracks_;
  std::shared_ptr<Timer> ticker_;
};

}  // namespace platform
