/*
 * Lets a set closure decide alone; the base class is asked only without one.
 */
#include "Module/AllCategory/CustomGestureCollectionView.h"

bool CustomGestureCollectionView::gestureRecognizerShouldBegin(const platform::PanGestureRecognizer& pan) {
  if (panGestureShouldBeginClosure) return panGestureShouldBeginClosure(pan);
  return platform::CollectionView::gestureRecognizerShouldBegin(pan);
}
