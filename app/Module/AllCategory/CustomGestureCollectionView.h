#pragma once
// A collection view whose owner may refuse the user's drag before it begins, as the pagers
// do near the left edge so that the back swipe gets a rightward drag there.

#include <functional>

#include "platform/ui/CollectionView.h"

class CustomGestureCollectionView : public platform::CollectionView {
  Q_OBJECT
 public:
  using platform::CollectionView::CollectionView;

  // Asked before a drag begins; none means the view decides as usual.
  std::function<bool(const platform::PanGestureRecognizer&)> panGestureShouldBeginClosure;

  bool gestureRecognizerShouldBegin(const platform::PanGestureRecognizer& pan) override;
};
