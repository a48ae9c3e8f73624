/*
 * Holds the container widget a presented screen is shown in and keeps the presented view fitted to
 * it. installContainer() places the container over a host and watches it with an event filter, so
 * a resize leads to containerViewWillLayoutSubviews(). removeContainer() undoes this; it also runs
 * before a new install and on destruction, so one container at most is in use.
 */
#include "platform/ui/PresentationController.h"

#include <QEvent>
#include <QWidget>

#include "platform/ui/ViewController.h"

namespace platform {

PresentationController::PresentationController(ViewController* presented, ViewController* presenting)
    : presented_(presented), presenting_(presenting) {}

PresentationController::~PresentationController() { removeContainer(); }

ViewController* PresentationController::presentedViewController() const { return presented_; }

ViewController* PresentationController::presentingViewController() const { return presenting_; }

QWidget* PresentationController::presentedView() const { return presented_ ? presented_->viewIfLoaded() : nullptr; }

QRect PresentationController::frameOfPresentedViewInContainerView() const {
  return container_ ? container_->rect() : QRect();
}

void PresentationController::containerViewWillLayoutSubviews() {
  QWidget* v = presentedView();
  // While the screen is coming or going its frame is left alone, so a resize does not overwrite a
  // moving view.
  if (!v || !presented_ || presented_->isBeingPresented() || presented_->isBeingDismissed()) return;
  if (v->parentWidget() == container_) v->setGeometry(frameOfPresentedViewInContainerView());
}

QWidget* PresentationController::installContainer(QWidget* host) {
  removeContainer();
  // A plain view: it paints nothing, and a touch on a part nothing covers ends there rather
  // than reaching the screens beneath.
  auto* container = new QWidget(host);
  container->setObjectName(QStringLiteral("transitionContainer"));
  container->setGeometry(host ? host->rect() : QRect());
  container->installEventFilter(this);
  container->raise();
  container->show();
  container_ = container;
  return container;
}

void PresentationController::removeContainer() {
  if (!container_) return;
  QWidget* container = container_;
  // Cleared first, so events caused by the teardown no longer match in eventFilter().
  container_ = nullptr;
  container->removeEventFilter(this);
  // The presented view is the screen's: it leaves before the container goes.
  if (QWidget* v = presentedView(); v && container->isAncestorOf(v)) {
    v->hide();
    v->setParent(nullptr);
  }
  container->hide();
  // Deleted from the event loop, so this may be called while the container is handling an event.
  container->deleteLater();
}

bool PresentationController::eventFilter(QObject* watched, QEvent* e) {
  if (watched == container_ && e->type() == QEvent::Resize) containerViewWillLayoutSubviews();
  // Only watches: the container still gets its event.
  return false;
}

}  // namespace platform
