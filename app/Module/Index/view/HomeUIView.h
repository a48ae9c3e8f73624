#pragma once
// The main screen's template feed: one vertical list whose first entry is the header with
// the banner and the two feature entries, then one row of templates per category, each
// under its title and "all" button. Pulled down, it asks for a fresh catalogue. It keeps
// nothing but the category list it is given and reports every action through its closures.

#include <QList>
#include <QWidget>

#include <functional>

#include "API/CategoryBean.h"
#include "platform/ui/CollectionView.h"

class OffsetableRefreshControl;

class HomeUIView : public QWidget,
                   public platform::CollectionViewDataSource,
                   public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  // The rows' reuse identifiers: each view's class name.
  static inline const QString kHeaderIdentifier = QStringLiteral("HomeHeaderView");
  static inline const QString kItemIdentifier = QStringLiteral("HomeItemView");
  static inline const QString kSectionHeaderIdentifier = QStringLiteral("HomeSectionHeaderView");
  static constexpr qreal kBottomInset = 60;

  explicit HomeUIView(QWidget* parent = nullptr);
  ~HomeUIView() override;

  // "all" of section S (categories are sections 1 to N) was tapped, with S.
  std::function<void(int)> onCategoryClick = [](int) {};
  std::function<void()> onRefreshCallback = [] {};
  std::function<void()> onUserClick = [] {};
  std::function<void(const ArtItemBean&)> onItemClick = [](const ArtItemBean&) {};
  std::function<void()> onCustomClick;
  std::function<void()> onBabyFaceClick;

  // The categories shown, in order; replaced whole. Whoever assigns it directly reloads.
  QList<CategoryBean> dataList;

  // Replaces the categories after a change of the favourites and reloads what changed:
  // only the favourites row when the sections stay the same and two or more favourites
  // remain (the favourites row is then section 1 before and after), else everything.
  void setData(const QList<CategoryBean>& list);

  // The value-changed action of the refresh control.
  void onRefresh();

  OffsetableRefreshControl* refreshControl() const { return refreshControl_; }
  // Made on first use.
  platform::CollectionView* collectionView();

  // The list's shape.
  static QSizeF headerSize();  // section 0's item
  static QSizeF rowSize();     // a category's row
  static QSizeF sectionHeaderSize(int section);

  int numberOfSections(platform::CollectionView* collectionView) override;
  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;
  platform::CollectionReusableView* viewForSupplementaryElementOfKind(platform::CollectionView* collectionView,
                                                                      const QString& kind,
                                                                      const platform::IndexPath& indexPath) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView* collectionView,
                                      platform::CollectionViewLayout* layout,
                                      const platform::IndexPath& indexPath) override;
  std::optional<QSizeF> referenceSizeForHeaderInSection(platform::CollectionView* collectionView,
                                                        platform::CollectionViewLayout* layout,
                                                        int section) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void configureHeader(platform::CollectionViewCell* cell);

  OffsetableRefreshControl* refreshControl_ = nullptr;
  platform::CollectionView* collectionView_ = nullptr;
};
