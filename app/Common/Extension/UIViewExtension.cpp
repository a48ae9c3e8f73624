/*
 * Decorates widgets with gradient layers, attaches closures to them and adds children in bulk. A
 * gradient is a child GradientLayerView found again by its object name, so setting one replaces
 * the one before. Closures are kept per view and key through ClosureStore, in a dictionary indexed
 * by the event mask as decimal text. A recognizer installed with the first tap action runs the
 * TouchUpInside entry through zt_touchUpInSideViewAction.
 */
#include "Common/Extension/UIViewExtension.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "Common/Extension/ClosureStore.h"
#include "Common/Extension/GradientLayerView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace UIView {

namespace {

// Separate keys keep a view's touch actions and its gesture actions from overwriting each other.
const QString kActionKey = QStringLiteral("zt_actionKey");
const QString kGestureKey = QStringLiteral("zt_gestureKey");

void removeDecorations(QWidget* view, const QString& name) {
  // Direct children only, so a nested view keeps its own decoration of the same name. The list is
  // a snapshot, which allows deleting the layers while looping over it.
  const QList<GradientLayerView*> old = view->findChildren<GradientLayerView*>(name, Qt::FindDirectChildrenOnly);
  for (GradientLayerView* layer : old) {
    layer->hide();
    delete layer;
  }
}

GradientLayerView* makeDecoration(QWidget* view, const QString& name, const std::optional<QList<QColor>>& colors,
                                  const std::optional<QList<qreal>>& locations, const std::optional<QRectF>& frame,
                                  std::optional<qreal> opacity, qreal cornerRadius, QPointF start, QPointF end) {
  auto* layer = new GradientLayerView(view);
  layer->setObjectName(name);
  layer->colors = colors;
  layer->locations = locations;
  layer->startPoint = start;
  layer->endPoint = end;
  layer->cornerRadius = cornerRadius;
  layer->opacity = opacity;
  // toAlignedRect rounds outward to whole units: a frame at x = 0.5 and 10 wide becomes x = 0 and
  // 11 wide. Without a frame the layer takes the view's bounds as they are now.
  layer->setGeometry(frame ? frame->toAlignedRect() : view->rect());
  return layer;
}

// A tap: pressed and released inside the view. Installed once per view.
class TapRecognizer : public platform::TapGestureRecognizer {
 public:
  // The closure looks the action up at each tap, so a replaced action takes effect without a new
  // recognizer.
  explicit TapRecognizer(QWidget* view)
      : platform::TapGestureRecognizer(view, [view] { zt_touchUpInSideViewAction(view); }) {
    setObjectName(QStringLiteral("zt_tapRecognizer"));
  }
};

}  // namespace

void setGradientBorder(QWidget* view, const std::optional<QList<QColor>>& colors,
                       const std::optional<QList<qreal>>& locations, const std::optional<QRectF>& frame,
                       std::optional<qreal> opacity, qreal lineWidth, qreal cornerRadius, QPointF start,
                       QPointF end) {
  if (!view) return;
  removeDecorations(view, kGradientBorderName);
  // The mask's opacity fades the stroke; the layer itself is opaque.
  GradientLayerView* layer =
      makeDecoration(view, kGradientBorderName, colors, locations, frame, opacity, cornerRadius, start, end);
  layer->lineWidth = lineWidth;
  layer->show();
  // Raised above the children the view has now, so they do not cover the stroke; the background is
  // lowered for the opposite reason.
  layer->raise();
}

void setGradientBackground(QWidget* view, const std::optional<QList<QColor>>& colors,
                           const std::optional<QList<qreal>>& locations, const std::optional<QRectF>& frame,
                           std::optional<qreal> opacity, qreal cornerRadius, QPointF start, QPointF end) {
  if (!view) return;
  removeDecorations(view, kGradientBackgroundName);
  // Checked after the removal, so passing no colours clears an existing background.
  if (!colors) return;
  GradientLayerView* layer =
      makeDecoration(view, kGradientBackgroundName, colors, locations, frame, opacity, cornerRadius, start, end);
  layer->show();
  layer->lower();
}

void ztDIY_view_addWithAction(QWidget* view, std::function<void()> action, unsigned mask) {
  if (!view) return;
  // Starts from the stored dictionary so that actions under other masks survive; an action under
  // the same mask is replaced.
  ActionDictionary dic = zt_actionViewDic(view).value_or(ActionDictionary{});
  dic.insert(QString::number(mask), std::move(action));
  setZt_actionViewDic(view, dic);
  // Only a mask exactly equal to TouchUpInside goes on to a recognizer; an action under another
  // mask is just stored.
  if (mask != platform::TouchUpInside) return;
  // A view that lets mouse events through would not receive the press the recognizer waits for.
  view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  ClosureStore* store = ClosureStore::findOrCreate(view, kActionKey);
  // A second recognizer on the same view would run the action twice for one tap.
  if (!store->hooked) {
    new TapRecognizer(view);
    store->hooked = true;
  }
}

void zt_touchUpInSideViewAction(QWidget* view) {
  // The key has to be the same decimal text that ztDIY_view_addWithAction stored.
  ClosureStore::run(view, kActionKey, QString::number(platform::TouchUpInside));
}

void longPress(QWidget* view) { ClosureStore::run(view, kGestureKey, kLongPressEvent); }

std::optional<ActionDictionary> zt_actionViewDic(const QWidget* view) { return ClosureStore::read(view, kActionKey); }
void setZt_actionViewDic(QWidget* view, const std::optional<ActionDictionary>& dic) {
  ClosureStore::write(view, kActionKey, dic);
}
std::optional<ActionDictionary> zt_gestureDic(const QWidget* view) { return ClosureStore::read(view, kGestureKey); }
void setZt_gestureDic(QWidget* view, const std::optional<ActionDictionary>& dic) {
  ClosureStore::write(view, kGestureKey, dic);
}

QWidget* addSubviews(QWidget* receiver, const QList<QWidget*>& views) {
  if (!receiver) return receiver;
  // Children go into the receiver's box layout if it has one, else into its direct child named
  // "contentView", else into the receiver itself.
  auto* box = qobject_cast<QBoxLayout*>(receiver->layout());
  QWidget* content = box ? nullptr : receiver->findChild<QWidget*>(QStringLiteral("contentView"), Qt::FindDirectChildrenOnly);
  for (QWidget* v : views) {
    if (!v) continue;
    // Read before the move, because setParent hides the widget. isHidden alone is also true for a
    // new widget that was never shown, so the second test picks out those hidden on purpose, and
    // they stay hidden.
    const bool explicitlyHidden = v->isHidden() && v->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (box)
      box->addWidget(v);
    else
      v->setParent(content ? content : receiver);
    if (!explicitlyHidden) v->show();
  }
  return receiver;
}

}  // namespace UIView
