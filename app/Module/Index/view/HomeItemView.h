#pragma once
// One category of the home feed: a row of its templates that scrolls sideways, the first
// 20 points in from the left edge. A tap on a template is reported through `onItemClick`.

#include <QList>

#include <functional>

#include "API/ArtItemBean.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

class HomeItemView : public platform::CollectionViewCell,
                     public platform::CollectionViewDataSource,
                     public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  static constexpr qreal kRowHeight = 154;
  static constexpr qreal kListHeight = 124;
  static constexpr qreal kInteritemSpacing = 20;
  static constexpr qreal kSideInset = 20;

  explicit HomeItemView(QWidget* parent = nullptr);

  std::function<void(const ArtItemBean&)> onItemClick = [](const ArtItemBean&) {};
  // The row's templates, in order; the inner list is reloaded by whoever sets them.
  QList<ArtItemBean> dataList;

  // Made on first use.
  platform::CollectionView* collectionView();
  // Shows the row from its first template, 20 points in.
  void scrollToStart();

  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;
  void didSelectItemAt(platform::CollectionView* collectionView, const platform::IndexPath& indexPath) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  platform::CollectionView* collectionView_ = nullptr;
};
