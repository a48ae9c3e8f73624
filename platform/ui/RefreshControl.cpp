/*
 * Shows a spinner while its scroll view is pulled past the resting top or refreshing. Begin and
 * end requests go through the parent scroll view, which calls back setRefreshing and adjusts the
 * room above the content; without such a parent the state flips directly.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ScrollView.h"

namespace platform {

RefreshControl::RefreshControl(QWidget* parent)
    : QWidget(parent), indicator_(new ActivityIndicatorView(ActivityIndicatorView::Style::Medium, this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A pull shows the control before the spinner runs, so it must stay visible while stopped.
  indicator_->setHidesWhenStopped(false);
  setOverrideUserInterfaceStyle(InterfaceStyle::Light);
  QWidget::setVisible(false);
}

ScrollView* RefreshControl::scrollView() const { return qobject_cast<ScrollView*>(parentWidget()); }

void RefreshControl::setOverrideUserInterfaceStyle(InterfaceStyle style) {
  style_ = style;
  indicator_->setColor(style == InterfaceStyle::Dark ? QColor(235, 235, 245) : QColor(60, 60, 67));
}

void RefreshControl::beginRefreshing() {
  if (refreshing_) return;
  if (ScrollView* sv = scrollView())
    sv->refreshControlChangedRefreshing(true);
  else
    setRefreshing(true);
}

void RefreshControl::endRefreshing() {
  if (!refreshing_) return;
  if (ScrollView* sv = scrollView())
    sv->refreshControlChangedRefreshing(false);
  else
    setRefreshing(false);
}

void RefreshControl::setFrame(const QRectF& frame) {
  // Stored first, because placeRefreshControl reads frame() back to set the geometry and pull
  // distance.
  frame_ = frame;
  if (ScrollView* sv = scrollView()) sv->placeRefreshControl();
}

void RefreshControl::setPullDistance(qreal distance) {
  pull_ = distance;
  updateLook();
}

void RefreshControl::setRefreshing(bool refreshing) {
  refreshing_ = refreshing;
  if (refreshing)
    indicator_->startAnimating();
  else
    indicator_->stopAnimating();
  updateLook();
}

// After a refresh ends, a content offset of -60 with no top inset still gives a pull of 60, so the
// control stays visible until the slide back reaches 0.
void RefreshControl::updateLook() { setVisible(refreshing_ || pull_ > 0); }

void RefreshControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const QSize s = indicator_->sizeHint();
  indicator_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

}  // namespace platform
