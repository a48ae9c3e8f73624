/*
 * Holds a widget at fixed distances from opposite edges of its parent. The first call for a view
 * makes a helper object as its child; later calls, for either direction, find that helper, change
 * one distance and place the view at once. After that the helper's event filters place the view
 * again when the parent is resized or replaced.
 */
#include "Common/Extension/UtilsZTGet.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <optional>

#include "Core/DebugLog.h"

namespace {

// Lives as a child of the pinned view and watches its parent's resizes.
class EdgePin : public QObject {
 public:
  explicit EdgePin(QWidget* view) : QObject(view), view_(view), parent_(view->parentWidget()) {
    setObjectName(QStringLiteral("UtilsZTGet.EdgePin"));
    if (parent_) parent_->installEventFilter(this);
    view->installEventFilter(this);
  }

  static EdgePin* of(QWidget* view) {
    // Found by dynamic_cast because the class has no Q_OBJECT macro, which qobject_cast and
    // findChild would need.
    for (QObject* c : view->children())
      if (auto* pin = dynamic_cast<EdgePin*>(c)) return pin;
    return new EdgePin(view);
  }

  // A direction left unset keeps the view's own position and size along that axis.
  std::optional<qreal> horizontal;
  std::optional<qreal> vertical;

  void apply() {
    if (!view_ || !parent_) return;
    QRect g = view_->geometry();
    const QSize outer = parent_->size();
    if (horizontal) {
      const int d = int(std::lround(*horizontal));
      // QRect::setLeft() keeps the right edge and so changes the width; the width is therefore set
      // after it. In a parent 300 wide, distance 20 gives left 20 and width 260.
      g.setLeft(d);
      g.setWidth(qMax(0, outer.width() - 2 * d));
    }
    if (vertical) {
      const int d = int(std::lround(*vertical));
      g.setTop(d);
      g.setHeight(qMax(0, outer.height() - 2 * d));
    }
    view_->setGeometry(g);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent_ && e->type() == QEvent::Resize) {
      apply();
    } else if (watched == view_ && e->type() == QEvent::ParentChange) {
      // Moved to another parent: follow the new one.
      if (parent_) parent_->removeEventFilter(this);
      parent_ = view_->parentWidget();
      if (parent_) parent_->installEventFilter(this);
      apply();
    }
    // False lets the event go on to its widget.
    return false;
  }

 private:
  QPointer<QWidget> view_;
  QPointer<QWidget> parent_;
};

}  // namespace

namespace UtilsZTGet {

void horizontalInsets(QWidget* view, qreal distance) {
  if (!view) return;
  if (!view->parentWidget()) debugLog(QStringLiteral("view has no parent yet; placed once it gets one"));
  EdgePin* pin = EdgePin::of(view);
  pin->horizontal = distance;
  pin->apply();
}

void verticalInsets(QWidget* view, qreal distance) {
  if (!view) return;
  if (!view->parentWidget()) debugLog(QStringLiteral("view has no parent yet; placed once it gets one"));
  EdgePin* pin = EdgePin::of(view);
  pin->vertical = distance;
  pin->apply();
}

}  // namespace UtilsZTGet
