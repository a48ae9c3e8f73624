/*
 * Drives one presentation or dismissal from start() to its single end. start() lets the animation
 * controller set up its animations, records them, and then runs the changes queued alongside.
 * completeTransition() settles those changes, calls their completions, then the ended callback,
 * then the controller's animationEnded(). The flags started_, ended_ and abandoned_ turn repeated
 * or late calls into no-ops, which matters because callbacks can call back into the same object.
 */
#include "platform/ui/TransitionContext.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"

namespace platform {

std::shared_ptr<TransitionContext> TransitionContext::make(Setup setup) {
  // Built with new because the constructor is private to std::make_shared. A shared_ptr must own
  // the object before start(), which calls shared_from_this().
  std::shared_ptr<TransitionContext> ctx(new TransitionContext);
  ctx->container_ = setup.container;
  ctx->from_ = setup.from;
  ctx->to_ = setup.to;
  ctx->presenting_ = setup.presenting;
  ctx->animated_ = setup.animated;
  ctx->presentedFinal_ = setup.presentedFinalFrame;
  ctx->presentedInitial_ = setup.presentedInitialFrame;
  ctx->ended_fn_ = std::move(setup.ended);
  return ctx;
}

ViewController* TransitionContext::viewController(Key key) const { return key == Key::From ? from_ : to_; }

ViewController* TransitionContext::presentedViewController() const { return presenting_ ? to_ : from_; }

QWidget* TransitionContext::view(Key key) const {
  const bool presentedKey = presenting_ ? key == Key::To : key == Key::From;
  if (!presentedKey) return nullptr;
  ViewController* vc = presentedViewController();
  return vc ? vc->view() : nullptr;
}

QRect TransitionContext::initialFrame(const ViewController* vc) const {
  if (!vc) return {};
  if (vc != presentedViewController()) {
    // The presenting screen does not move.
    QWidget* v = const_cast<ViewController*>(vc)->viewIfLoaded();
    return v ? v->geometry() : QRect();
  }
  return presenting_ ? QRect() : presentedInitial_;
}

QRect TransitionContext::finalFrame(const ViewController* vc) const {
  if (!vc) return {};
  if (vc != presentedViewController()) {
    QWidget* v = const_cast<ViewController*>(vc)->viewIfLoaded();
    return v ? v->geometry() : QRect();
  }
  return presenting_ ? presentedFinal_ : QRect();
}

void TransitionContext::start(const std::shared_ptr<AnimatedTransitioning>& animator) {
  if (started_ || ended_) return;
  started_ = true;
  animator_ = animator;
  duration_ = animator ? animator->transitionDuration(*this) : 0;
  auto self = shared_from_this();
  const auto run = [&] {
    ViewAnimation::Recorder recorder;
    if (animator) animator->animateTransition(self);
    // Copied before runAlongside(), so the list holds the controller's own animations and not the
    // alongside one. finishNow() and late joiners depend on it.
    animations_ = recorder.animations;
    runAlongside();
  };
  if (animated_)
    run();
  else
    ViewAnimation::performWithoutAnimation(run);
  // Without an animation controller nothing would ever end the transition.
  if (!animator) completeTransition(true);
}

void TransitionContext::runAlongside() {
  if (alongsideRun_) return;
  // Set even when nothing is queued: from here on animateAlongsideTransition() has to run new
  // changes itself.
  alongsideRun_ = true;
  if (alongside_.isEmpty()) return;
  // What was asked for alongside moves with the transition, over its duration (at once when
  // the transition has already ended or is not animated).
  auto self = shared_from_this();
  // The loop walks a copy, since a change may call animateAlongsideTransition() and append to
  // alongside_ meanwhile.
  const QList<Alongside> queued = alongside_;
  const auto changes = [&] {
    for (const Alongside& a : queued)
      if (a.animation) a.animation(*self);
  };
  if (ended_ || !animated_)
    ViewAnimation::performWithoutAnimation(changes);
  else
    alongsideAnimation_ = ViewAnimation::animate(duration_, changes);
}

bool TransitionContext::animateAlongsideTransition(AlongsideFn animation, AlongsideFn completion) {
  if (ended_ || abandoned_) return false;
  alongside_.append({animation, std::move(completion)});
  if (alongsideRun_ && animation) {
    // Joined late: it moves over what is left of the transition.
    auto self = shared_from_this();
    const auto changes = [&] { animation(*self); };
    if (!animated_) {
      ViewAnimation::performWithoutAnimation(changes);
    } else {
      // The time left is that of the running animation that ends soonest. With a duration of 0.4 s
      // and an animation of 300 ms that is 100 ms in, min(400, 200) gives 200 ms.
      qint64 left = std::llround(duration_ * 1000);
      for (const auto& a : animations_)
        if (a && a->isRunning()) left = std::min(left, a->durationMs() - a->elapsedMs());
      ViewAnimation::animate(double(left) / 1000.0, changes);
    }
  }
  return true;
}

void TransitionContext::completeTransition(bool didComplete) {
  if (ended_ || abandoned_) return;
  // Set before any callback runs, so a nested call returns at once and runAlongside() applies
  // changes not yet run without animating them.
  ended_ = true;
  completed_ = didComplete;
  // Changes made alongside stand at their end when the transition's own do.
  runAlongside();
  if (alongsideAnimation_) alongsideAnimation_->finish();
  auto self = shared_from_this();
  const QList<Alongside> alongside = alongside_;
  alongside_.clear();
  for (const Alongside& a : alongside)
    if (a.completion) a.completion(*self);
  // Read after the completions have run, so an abandon() made by one of them still silences this
  // callback.
  auto ended = std::move(ended_fn_);
  ended_fn_ = nullptr;
  if (ended) ended(didComplete);
  if (animator_) animator_->animationEnded(didComplete);
  animator_.reset();
}

void TransitionContext::finishNow() {
  if (ended_ || abandoned_) return;
  // Ending the animation controller's animations normally has it complete the transition.
  const auto animations = animations_;
  for (const auto& a : animations)
    if (a) a->finish();
  if (!ended_) completeTransition(true);
}

void TransitionContext::abandon() {
  // ended_ stays false, so hasEnded() does not report an end. Running animations are not stopped,
  // but their call to completeTransition() now does nothing.
  abandoned_ = true;
  ended_fn_ = nullptr;
  alongside_.clear();
  animator_.reset();
}

}  // namespace platform
