/*
 * Animates the frame and alpha of widgets from changes made inside a block. While animate() runs
 * the block, setViewFrame() and setViewAlpha() store start and end values as tracks instead of
 * applying them; start() then has a ticker interpolate the tracks until finish() applies the end
 * values and calls the completion. A table maps each view and property to the animation driving
 * it, so a newer change takes over from an older one. The current block, the recorder and this
 * table are unlocked statics, so calls must stay on one thread.
 */
#include "platform/ui/ViewAnimation.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Scheduler.h"

namespace platform {
namespace {

enum Property { kFrame = 0, kAlpha = 1 };

// The alpha is kept as a property of the view because the effect cannot tell it: an opaque view
// has none.
const char* const kAlphaProperty = "platformViewAlpha";
// Set when this layer made the view pass touches through, so it only ever undoes its own.
const char* const kPassesTouchesProperty = "platformAlphaPassesTouches";
const QString kOpacityEffectName = QStringLiteral("platformViewAlpha");
// Below this a view counts as invisible and takes no touches.
constexpr qreal kHitTestAlpha = 0.01;

// The block being filled, if any; the depth of performWithoutAnimation; the recorder in force.
ViewAnimation*& currentBlock() {
  static ViewAnimation* block = nullptr;
  return block;
}
int& disabledDepth() {
  static int depth = 0;
  return depth;
}
ViewAnimation::Recorder*& currentRecorder() {
  static ViewAnimation::Recorder* recorder = nullptr;
  return recorder;
}

// Which animation drives each view's frame and alpha.
using TrackKey = QPair<const QWidget*, int>;
// The pointers are plain, so finish(), dropTrack() and the destructor must each remove the entries
// of the animation they concern.
QHash<TrackKey, ViewAnimation*>& owners() {
  static QHash<TrackKey, ViewAnimation*> map;
  return map;
}

void applyAlpha(QWidget* view, qreal alpha) {
  alpha = std::clamp<qreal>(alpha, 0.0, 1.0);
  view->setProperty(kAlphaProperty, alpha);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  // The name tells this layer's effect from one set elsewhere. A foreign effect is neither changed
  // nor replaced; the alpha is then just stored in the property.
  const bool ours = effect && effect->objectName() == kOpacityEffectName;
  if (alpha >= 1.0) {
    // An opaque view carries no effect: an opacity effect renders the view offscreen.
    if (ours) view->setGraphicsEffect(nullptr);
  } else if (ours) {
    effect->setOpacity(alpha);
  } else if (!view->graphicsEffect()) {
    effect = new QGraphicsOpacityEffect(view);
    effect->setObjectName(kOpacityEffectName);
    effect->setOpacity(alpha);
    view->setGraphicsEffect(effect);
  }
  const bool clear = alpha < kHitTestAlpha;
  const bool passing = view->property(kPassesTouchesProperty).toBool();
  // A view that already ignored the mouse is not marked, so it goes on ignoring it when its alpha
  // rises again. One marked at alpha 0.005 takes touches again from 0.01 up.
  if (clear && !passing && !view->testAttribute(Qt::WA_TransparentForMouseEvents)) {
    view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    view->setProperty(kPassesTouchesProperty, true);
  } else if (!clear && passing) {
    view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    view->setProperty(kPassesTouchesProperty, false);
  }
}

qreal ease(ViewAnimation::Curve curve, qreal p) {
  // The phone's timing curves, as cubic Béziers.
  static const auto bezier = [](QPointF c1, QPointF c2) {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return c;
  };
  static const QEasingCurve easeInOut = bezier({0.42, 0}, {0.58, 1});
  static const QEasingCurve easeIn = bezier({0.42, 0}, {1, 1});
  static const QEasingCurve easeOut = bezier({0, 0}, {0.58, 1});
  if (p <= 0) return 0;
  if (p >= 1) return 1;
  switch (curve) {
    case ViewAnimation::Curve::EaseInOut:
      return easeInOut.valueForProgress(p);
    case ViewAnimation::Curve::EaseIn:
      return easeIn.valueForProgress(p);
    case ViewAnimation::Curve::EaseOut:
      return easeOut.valueForProgress(p);
    case ViewAnimation::Curve::Linear:
      break;
  }
  return p;
}

}  // namespace

struct ViewAnimation::Track {
  QPointer<QWidget> view;
  const QWidget* key;  // the view's address, valid for the owner table even once it is gone
  int property;
  QRectF fromFrame, toFrame;
  qreal fromAlpha = 1, toAlpha = 1;
};

qreal viewAlpha(const QWidget* view) {
  if (!view) return 0;
  const QVariant v = view->property(kAlphaProperty);
  return v.isValid() ? v.toReal() : 1.0;
}

void setViewAlpha(QWidget* view, qreal alpha) {
  if (!view) return;
  if (ViewAnimation* block = currentBlock()) {
    block->record(view, kAlpha, {}, alpha);
    return;
  }
  // Outside a block the change is final: without dropping the running track, the next tick would
  // overwrite it.
  if (ViewAnimation* owner = owners().value({view, kAlpha})) owner->dropTrack(view, kAlpha);
  applyAlpha(view, alpha);
}

void setViewFrame(QWidget* view, const QRect& frame) {
  if (!view) return;
  if (ViewAnimation* block = currentBlock()) {
    block->record(view, kFrame, frame, 0);
    return;
  }
  if (ViewAnimation* owner = owners().value({view, kFrame})) owner->dropTrack(view, kFrame);
  view->setGeometry(frame);
}

void addSubview(QWidget* parent, QWidget* view) {
  if (!parent || !view) return;
  // Reparenting hides a widget; one that nobody hid on purpose shows again in its new place.
  const bool explicitlyHidden =
      view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->testAttribute(Qt::WA_WState_Hidden);
  // The hidden state was read above because setParent() changes it.
  if (view->parentWidget() != parent) view->setParent(parent);
  view->raise();
  if (!explicitlyHidden) view->show();
}

void removeFromSuperview(QWidget* view) {
  // The view is not deleted. It becomes a hidden top-level widget without an owner, so the caller
  // has to keep or delete it.
  if (view && view->parentWidget()) view->setParent(nullptr);
}

// Recorders nest like a stack, so they must be destroyed in reverse order, as local variables are.
ViewAnimation::Recorder::Recorder() : outer_(currentRecorder()) { currentRecorder() = this; }

ViewAnimation::Recorder::~Recorder() { currentRecorder() = outer_; }

// An animation deletes itself when it ends; one still running when the application goes (its
// clock never reached the end) goes with the application rather than with nothing.
ViewAnimation::ViewAnimation(qint64 durationMs, Curve curve, Completion completion)
    : QObject(QCoreApplication::instance()),
      durationMs_(durationMs),
      curve_(curve),
      completion_(std::move(completion)) {}

ViewAnimation::~ViewAnimation() {
  if (ticker_) ticker_->invalidate();
  for (const auto& t : tracks_) {
    auto it = owners().find({t->key, t->property});
    // The entry may belong to a newer animation of the same view by now, and that one must keep
    // it.
    if (it != owners().end() && it.value() == this) owners().erase(it);
  }
}

bool ViewAnimation::areAnimationsEnabled() { return disabledDepth() == 0; }

void ViewAnimation::performWithoutAnimation(const std::function<void()>& changes) {
  ViewAnimation* outer = currentBlock();
  // With no current block, setters apply at once; the raised depth makes an animate() called
  // inside do the same. Both are put back afterwards, so an enclosing block goes on recording.
  currentBlock() = nullptr;
  ++disabledDepth();
  if (changes) changes();
  --disabledDepth();
  currentBlock() = outer;
}

QPointer<ViewAnimation> ViewAnimation::animate(double seconds, const std::function<void()>& changes,
                                               Completion completion, Curve curve) {
  // Rounded to whole milliseconds: 0.25 s gives 250, while 0.0004 s gives 0 and applies at once.
  // In that case the completion runs before animate() returns, and the result is null.
  const qint64 ms = std::llround(std::max(0.0, seconds) * 1000.0);
  if (ms <= 0 || !areAnimationsEnabled()) {
    performWithoutAnimation(changes);
    if (completion) completion(true);
    return nullptr;
  }
  auto* animation = new ViewAnimation(ms, curve, std::move(completion));
  ViewAnimation* outer = currentBlock();
  currentBlock() = animation;
  if (changes) changes();
  currentBlock() = outer;
  animation->start();
  return animation;
}

void ViewAnimation::record(QWidget* view, int property, const QRectF& to, qreal toAlpha) {
  // A later change of the same view in this block replaces the earlier one.
  for (const auto& t : tracks_) {
    if (t->view == view && t->property == property) {
      t->toFrame = to;
      t->toAlpha = toAlpha;
      return;
    }
  }
  // The older animation loses this one track but runs on with its others, and its completion still
  // comes at its own time.
  if (ViewAnimation* owner = owners().value({view, property}); owner && owner != this) owner->dropTrack(view, property);
  auto track = std::make_unique<Track>();
  track->view = view;
  track->key = view;
  track->property = property;
  // Starting from the present state avoids a jump on takeover: a view caught at alpha 0.4 on its
  // way to 1 and now sent to 0 fades from 0.4.
  track->fromFrame = QRectF(view->geometry());
  track->toFrame = to;
  track->fromAlpha = viewAlpha(view);
  track->toAlpha = toAlpha;
  tracks_.push_back(std::move(track));
  owners().insert({view, property}, this);
}

void ViewAnimation::dropTrack(QWidget* view, int property) {
  const auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const std::unique_ptr<Track>& t) {
    return t->key == view && t->property == property;
  });
  if (it == tracks_.end()) return;
  tracks_.erase(it);
  auto owner = owners().find({view, property});
  if (owner != owners().end() && owner.value() == this) owners().erase(owner);
}

void ViewAnimation::start() {
  running_ = true;
  startMs_ = Scheduler::shared().monotonicMs();
  if (Recorder* r = currentRecorder()) r->animations.append(this);
  // The ticker and the one-shot timer below can both reach finish(); running_ lets the first
  // through and stops the second.
  ticker_ = Scheduler::shared().repeating(kFrameMs, [this] { tick(); });
  // The end comes at the duration exactly, not at the next frame after it.
  Scheduler::shared().after(this, durationMs_, [this] { finish(); });
}

qint64 ViewAnimation::elapsedMs() const {
  // An animation that is not running reports its full duration, so the time left comes out as 0.
  return running_ ? std::min(durationMs_, Scheduler::shared().monotonicMs() - startMs_) : durationMs_;
}

void ViewAnimation::tick() {
  if (!running_) return;
  const qint64 elapsed = Scheduler::shared().monotonicMs() - startMs_;
  if (elapsed >= durationMs_) {
    finish();
    return;
  }
  // Progress comes from the clock, not from counting ticks, so a late tick catches up: 100 ms into
  // 250 ms is 0.4 before easing.
  apply(ease(curve_, qreal(elapsed) / qreal(durationMs_)));
}

void ViewAnimation::apply(qreal eased) {
  for (const auto& t : tracks_) {
    if (!t->view) continue;
    if (t->property == kFrame) {
      const QRectF& a = t->fromFrame;
      const QRectF& b = t->toFrame;
      const auto mix = [eased](qreal x, qreal y) { return x + (y - x) * eased; };
      const qreal left = mix(a.left(), b.left()), top = mix(a.top(), b.top());
      const qreal width = mix(a.width(), b.width()), height = mix(a.height(), b.height());
      // Position and size are interpolated apart, then rounded: a left edge going from 10 to 50
      // stands at 20 when eased is 0.25.
      t->view->setGeometry(QRect(qRound(left), qRound(top), qRound(width), qRound(height)));
    } else {
      applyAlpha(t->view, t->fromAlpha + (t->toAlpha - t->fromAlpha) * eased);
    }
  }
}

void ViewAnimation::finish() {
  if (!running_) return;
  // Cleared first, so a finish() or tick() reached again from the calls below returns at once.
  running_ = false;
  if (ticker_) ticker_->invalidate();
  ticker_.reset();
  apply(1.0);
  for (const auto& t : tracks_) {
    auto it = owners().find({t->key, t->property});
    if (it != owners().end() && it.value() == this) owners().erase(it);
  }
  tracks_.clear();
  // Deletion waits for the event loop, because this may be running inside the object's own timer
  // callback. The tracks and owner entries are already gone, so the completion finds the views
  // free.
  deleteLater();
  // The completion may start the next animation of the same views.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(true);
}

}  // namespace platform
