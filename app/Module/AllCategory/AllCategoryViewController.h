#pragma once
// The whole template catalogue: a sideways pager with one page of templates per category,
// under a strip of the category names that follows the pager and steers it. The main screen
// pushes it from a section's "all" button, opened on that section's category. A template
// tap runs the road of the home feed: its event, an interstitial, the size sheet, then the
// template's face-swap screen.
//
// The screen keeps no copy of the catalogue: every count, page and index is read when it is
// used from the main screen's list, which heads the catalogue with the favourites while
// there are any. So a change of the favourites can shift every index; the strip remembers
// the selected category's title to find it again.

#include <QPointer>

#include <optional>

#include "API/ArtItemBean.h"
#include "API/CategoryBean.h"
#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/SizeType.h"
#include "platform/ui/CollectionView.h"

class CategoryIndicatorView;
class CustomGestureCollectionView;
namespace platform {
class Button;
class ImageView;
class PanGestureRecognizer;
}  // namespace platform

class AllCategoryViewController : public ZTBaseViewController,
                                  public platform::CollectionViewDataSource,
                                  public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  // A rightward drag that starts this close to the left edge is the back swipe's.
  static constexpr qreal kBackSwipeEdge = 80;
  // A page counts as the one shown when its middle is less than this far from the pager's.
  static constexpr qreal kCentredDistance = 100;

  explicit AllCategoryViewController(QObject* parent = nullptr);
  ~AllCategoryViewController() override;

  // The category shown first, an index into the main screen's list; set before the push.
  int selectIndex = 0;
  // Set once the pager has been scrolled to `selectIndex`.
  bool isFirstInit = false;

  platform::ImageView* bgView() const { return bgView_; }
  CategoryIndicatorView* indicatorView() const { return indicatorView_; }
  platform::Button* titleButton() const { return titleButton_; }
  // Made on first use.
  CustomGestureCollectionView* collectionView();

  // The main screen's list at this moment (empty once the main screen is gone).
  static QList<CategoryBean> dataList();

  // The favourites changed: the favourites page shows the new set, and when the favourites
  // category came or went, strip and pager stay on the category they showed.
  void onFavoritesUpdate();
  // A strip tap on `index`: the strip selects it, the pager jumps there.
  void scrollToPage(int index);
  // Whether the pager's drag may begin: not a rightward one near the left edge.
  bool shouldBeginPan(const platform::PanGestureRecognizer& pan);
  // The page whose middle is nearest the pager's, when one is close enough.
  std::optional<int> centredVisibleCell();
  // The template road: event, interstitial, size sheet.
  void onItemClick(const ArtItemBean& bean);
  void onSizeSelected(SizeType size, const ArtItemBean& bean);

  // The pager's data source and delegate.
  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView* collectionView, platform::CollectionViewLayout* layout,
                                      const platform::IndexPath& indexPath) override;
  void scrollViewDidEndDecelerating(platform::ScrollView* scrollView) override;

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  // Reloads the pager; when the main screen's categories are no longer the strip's (a
  // catalogue answer came after the push), the strip takes them and finds its category.
  void reloadPager();
  // The strip takes the main screen's list and selects its category again, found by its
  // title (the first one when it is gone); the pager follows without animation.
  void findSelectedCategoryAgain();
  void layoutViews();

  platform::ImageView* bgView_ = nullptr;
  platform::Button* titleButton_ = nullptr;
  CategoryIndicatorView* indicatorView_ = nullptr;
  CustomGestureCollectionView* collectionView_ = nullptr;
  bool observing_ = false;
};
