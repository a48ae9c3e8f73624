#pragma once
// The views a collection view hosts: cells and supplementary views (section headers and
// footers). The collection view creates them through the factories registered for their
// reuse identifiers, places them at their layout frames, and takes them back into a pool
// per identifier when they leave the visible area, to be handed out again by the dequeue
// calls.

#include <QString>
#include <QWidget>

#include "platform/ui/CollectionViewLayout.h"

namespace platform {

class CollectionReusableView : public QWidget {
  Q_OBJECT
 public:
  explicit CollectionReusableView(QWidget* parent = nullptr) : QWidget(parent) {}

  QString reuseIdentifier() const { return reuseIdentifier_; }

  // Called as the view goes back to its pool: drop what belongs to the item it showed
  // (pictures, pending loads) so a later item does not show it.
  virtual void prepareForReuse() {}
  // Called with the attributes each time the view is placed or its frame changes.
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) { Q_UNUSED(attributes); }
  // For a layout that sizes its elements by their views: the attributes this view wants,
  // given the layout's (its estimated frame). By default the frame's width stays and the
  // height is the view's height for that width (its size hint's, without one).
  virtual CollectionViewLayoutAttributes preferredLayoutAttributesFitting(const CollectionViewLayoutAttributes& attributes) {
    CollectionViewLayoutAttributes preferred = attributes;
    const int width = qRound(attributes.frame.width());
    preferred.frame.setHeight(hasHeightForWidth() ? heightForWidth(width) : sizeHint().height());
    return preferred;
  }

 private:
  friend class CollectionView;
  QString reuseIdentifier_;
  QString poolKey_;  // kind and identifier; empty for a view that is not pooled
  bool pooled_ = false;
};

class CollectionViewCell : public CollectionReusableView {
  Q_OBJECT
 public:
  explicit CollectionViewCell(QWidget* parent = nullptr) : CollectionReusableView(parent) {}

  // Where a cell's own views go. The cell is its own content view: one widget less to
  // paint per cell.
  QWidget* contentView() { return this; }
};

}  // namespace platform
