/*
 * Holds a list of child controllers and shows the view of the selected one. The selection is an
 * index into tabs_, and changes to the tabs or the index end in showSelected(), which hides the
 * other loaded views and hosts the chosen one. While on screen, setViewControllers() and
 * setSelectedIndex() also send appearance calls to the tabs that come and go.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

namespace platform {

TabBarController::TabBarController(QObject* parent) : ViewController(parent) {}

QList<ViewController*> TabBarController::viewControllers() const { return tabs_; }

ViewController* TabBarController::selectedViewController() const {
  return selected_ >= 0 && selected_ < tabs_.size() ? tabs_.at(selected_) : nullptr;
}

QList<ViewController*> TabBarController::appearanceChildren() const {
  if (ViewController* vc = selectedViewController()) return {vc};
  return {};
}

void TabBarController::setViewControllers(const QList<ViewController*>& vcs) {
  // Nulls and repeats are dropped: a, null, b, a becomes a, b.
  QList<ViewController*> next;
  for (ViewController* vc : vcs)
    if (vc && !next.contains(vc)) next.append(vc);
  ViewController* old = selectedViewController();
  const bool onScreen = isOnScreen();
  for (ViewController* vc : tabs_) {
    if (next.contains(vc)) continue;
    if (vc == old && onScreen) forwardAppearance(vc, false);
    releaseChildViewController(vc);
  }
  for (ViewController* vc : next) addChildViewController(vc);
  tabs_ = next;
  if (tabs_.isEmpty())
    selected_ = -1;
  else if (selected_ < 0 || selected_ >= tabs_.size())
    selected_ = 0;
  ViewController* now = selectedViewController();
  // The index is kept, not the controller. With a, b and index 1, setting b, c selects c; b stays
  // a child, so the loop above skipped it and it is told here that it disappears.
  if (now != old && old && next.contains(old) && onScreen) forwardAppearance(old, false);
  showSelected();
  if (now && onScreen) forwardAppearance(now, true);
}

void TabBarController::setSelectedIndex(int i) {
  if (i < 0 || i >= tabs_.size() || i == selected_) return;
  ViewController* old = selectedViewController();
  ViewController* now = tabs_.at(i);
  const bool onScreen = isOnScreen();
  selected_ = i;
  if (onScreen) {
    // Both tabs begin before the views are swapped and end after it.
    now->beginAppearance(true, false);
    if (old) old->beginAppearance(false, false);
  }
  showSelected();
  if (onScreen) {
    if (old) old->endAppearance();
    now->endAppearance();
  }
}

void TabBarController::loadView() {
  auto* v = new QWidget;
  v->setAutoFillBackground(true);
  setView(v);
  // A selection made before the view existed was not shown, because showSelected() returns early
  // without a view.
  showSelected();
}

void TabBarController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  if (ViewController* selected = selectedViewController())
    if (QWidget* v = selected->viewIfLoaded(); v && v->parentWidget() == viewIfLoaded())
      v->setGeometry(viewIfLoaded()->rect());
}

void TabBarController::showSelected() {
  QWidget* host = viewIfLoaded();
  if (!host) return;
  ViewController* selected = selectedViewController();
  // Asking only for loaded views avoids creating a tab's view just to hide it.
  for (ViewController* vc : tabs_)
    if (vc != selected && vc->viewIfLoaded()) vc->viewIfLoaded()->hide();
  if (selected) hostView(selected, host, host->rect());
}

void TabBarController::childDestroyed(ViewController* child) {
  // Taken before the removal shifts the indexes. With a, b, c and b selected, losing a moves the
  // index to 0 and keeps b; losing b leaves it at 1, now c.
  ViewController* selected = selectedViewController();
  ViewController::childDestroyed(child);
  tabs_.removeAll(child);
  if (tabs_.isEmpty())
    selected_ = -1;
  else if (selected == child || selected_ >= tabs_.size())
    selected_ = std::min<int>(selected_, int(tabs_.size()) - 1);
  else
    selected_ = int(tabs_.indexOf(selected));
  showSelected();
}

}  // namespace platform
