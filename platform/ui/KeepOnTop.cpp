#include "platform/ui/KeepOnTop.h"

#include <QChildEvent>
#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

class TopKeeper : public QObject {
 public:
  explicit TopKeeper(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->parentWidget()->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* e) override {
    // A new sibling is raised by whoever adds it, after it is added: raise ours later.
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished) {
      QPointer<QWidget> w = widget_;
      QMetaObject::invokeMethod(
          this, [w] { if (w) w->raise(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QPointer<QWidget> widget_;
};

}  // namespace

void keepOnTop(QWidget* widget) {
  if (widget && widget->parentWidget()) new TopKeeper(widget);
}

}  // namespace platform
