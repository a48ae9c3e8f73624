#pragma once
// A custom presentation or dismissal under way, as its animation controller and its
// presentation controller see it. The animation controller moves the views inside
// containerView() and calls completeTransition() when it is done; the presentation
// controller (and any screen) reaches the same object as the transition coordinator,
// through ViewController::transitionCoordinator(), to run its own changes alongside.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

namespace platform {

class ViewAnimation;
class ViewController;
class TransitionContext;

// The animation controller of a custom transition (made by the transitioning delegate for
// one presentation or one dismissal).
class AnimatedTransitioning {
 public:
  virtual ~AnimatedTransitioning() = default;
  // Seconds.
  virtual double transitionDuration(const TransitionContext& context) const = 0;
  // Moves the views; must end with context->completeTransition(finished). When the
  // transition is not animated, every animation it starts applies at once.
  virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
  // After the transition has ended, completed or cancelled.
  virtual void animationEnded(bool completed) { Q_UNUSED(completed); }
};

class TransitionContext : public std::enable_shared_from_this<TransitionContext> {
 public:
  enum class Key { From, To };
  using AlongsideFn = std::function<void(TransitionContext& context)>;

  // The view over the window in which the transition takes place.
  QWidget* containerView() const { return container_; }
  // Presenting: from = the presenting screen, to = the presented one. Dismissing: the
  // other way round.
  ViewController* viewController(Key key) const;
  // The view the animation controller moves: the presented screen's, as the "to" view when
  // presenting and the "from" view when dismissing. The presenting screen stays where it is,
  // so its key gives no view.
  QWidget* view(Key key) const;
  // Where `vc`'s view stands before and after the transition; a null rectangle when the
  // animation controller decides (the presented view before it comes in and after it leaves).
  QRect initialFrame(const ViewController* vc) const;
  QRect finalFrame(const ViewController* vc) const;

  bool isPresenting() const { return presenting_; }
  bool isAnimated() const { return animated_; }
  bool isInteractive() const { return false; }
  double transitionDuration() const { return duration_; }
  bool transitionWasCancelled() const { return ended_ && !completed_; }
  bool hasEnded() const { return ended_; }

  // Ends the transition: completed, or cancelled (the screens stay where they were before
  // it). Only the first call counts; later ones, and calls after the screens have gone,
  // do nothing.
  void completeTransition(bool didComplete);

  // As the transition coordinator: `animation` runs as part of the transition's animation
  // (its duration, at once when not animated) and `completion` once the transition has
  // ended, both given this context. Refused (false) once the transition has ended.
  bool animateAlongsideTransition(AlongsideFn animation, AlongsideFn completion = {});

  // ---- For the screen layer -------------------------------------------------------------
  struct Setup {
    QWidget* container = nullptr;
    ViewController* from = nullptr;
    ViewController* to = nullptr;
    bool presenting = true;
    bool animated = true;
    QRect presentedFinalFrame;  // presenting: where the presented view ends
    QRect presentedInitialFrame;  // dismissing: where it starts
    std::function<void(bool completed)> ended;  // the screens' bookkeeping
  };
  static std::shared_ptr<TransitionContext> make(Setup setup);
  // Runs the animation controller and the changes asked for alongside.
  void start(const std::shared_ptr<AnimatedTransitioning>& animator);
  // Brings a running transition to its end at once (a new transition is asked for).
  void finishNow();
  // The screens are going away: nothing more is reported to them.
  void abandon();

 private:
  TransitionContext() = default;
  ViewController* presentedViewController() const;
  void runAlongside();

  QPointer<QWidget> container_;
  QPointer<ViewController> from_;
  QPointer<ViewController> to_;
  bool presenting_ = true;
  bool animated_ = true;
  bool started_ = false;
  bool alongsideRun_ = false;
  bool ended_ = false;
  bool completed_ = false;
  bool abandoned_ = false;
  double duration_ = 0;
  QRect presentedFinal_;
  QRect presentedInitial_;
  std::function<void(bool)> ended_fn_;
  std::shared_ptr<AnimatedTransitioning> animator_;
  struct Alongside {
    AlongsideFn animation;
    AlongsideFn completion;
  };
  QList<Alongside> alongside_;
  QList<QPointer<ViewAnimation>> animations_;
  QPointer<ViewAnimation> alongsideAnimation_;
};

}  // namespace platform
