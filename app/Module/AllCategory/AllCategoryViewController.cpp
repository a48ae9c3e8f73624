/*
 * Keeps a strip of category names and a sideways pager on the same index. A strip tap goes through
 * scrollToPage, which selects the name and jumps the pager; a swipe ends in
 * scrollViewDidEndDecelerating, which reads back the centred page and selects its name. Layout
 * passes and favourites notifications reload the pager and, when indexes may have shifted, look
 * the category up again. A template tap runs from the page cell through onItemClick and the size
 * sheet to onSizeSelected, which pushes the photo screen.
 */
#include "Module/AllCategory/AllCategoryViewController.h"

#include <cmath>

#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Utils/FavoritesManager.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/AllCategory/CustomGestureCollectionView.h"
#include "Module/AllCategory/View/CategoryIndicatorView.h"
#include "Module/AllCategory/View/CategoryPageCell.h"
#include "Module/Alert/SelectSizeAlert.h"
#include "Module/Index/IndexViewController.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace {

const QString kPageIdentifier = QStringLiteral("CategoryPageCell");
constexpr qreal kStripGap = 20;
constexpr qreal kStripHeight = 50;
constexpr qreal kPagerGap = 10;

// What the strip shows of a list: its categories' ids and titles, in order.
bool sameNames(const QList<CategoryBean>& a, const QList<CategoryBean>& b) {
  // The templates inside a category are not compared: the pager's own reload brings those in, and
  // only new names or a new order concern the strip.
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].title != b[i].title) return false;
  return true;
}

}  // namespace

AllCategoryViewController::AllCategoryViewController(QObject* parent) : ZTBaseViewController(parent) {}

AllCategoryViewController::~AllCategoryViewController() {
  // The favourites handler captures a bare `this`, so its registration must not outlive the
  // object.
  platform::NotificationCenter::defaultCenter().removeObservers(this);
}

QList<CategoryBean> AllCategoryViewController::dataList() { return indexVC ? indexVC->dataList() : QList<CategoryBean>(); }

CustomGestureCollectionView* AllCategoryViewController::collectionView() {
  if (!collectionView_) {
    auto* layout = new platform::CollectionViewFlowLayout;
    layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    // With no gaps and cells as large as the pager (see sizeForItemAt), page n starts at n times
    // the width: at 390 wide, page 2 starts at 780. A gap would shift each later page further off
    // the paging stops.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    collectionView_ = new CustomGestureCollectionView(layout);
    collectionView_->setPagingEnabled(true);
    collectionView_->registerCell<CategoryPageCell>(kPageIdentifier);
    collectionView_->setDataSource(this);
    collectionView_->setDelegate(this);
  }
  return collectionView_;
}

void AllCategoryViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  bgView_ = new platform::ImageView(v);
  bgView_->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
  bgView_->setClipsToBounds(true);
  bgView_->setImage(platform::imageNamed(QStringLiteral("bg_common")));
  bgView_->show();
  indicatorView_ = new CategoryIndicatorView(v);
  collectionView()->setParent(v);

  titleButton_ = makeTitleButton(localized(QStringLiteral("all_category")));
  titleButton_->setParent(v);
  titleButton_->show();
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(this); });
  // Strip and pager lie in front of the title button.
  indicatorView_->raise();
  indicatorView_->show();
  collectionView_->raise();
  collectionView_->show();

  indicatorView_->onItemClick = platform::bound(this, [this](int index) { scrollToPage(index); });
  collectionView_->panGestureShouldBeginClosure =
      platform::bound(this, [this](const platform::PanGestureRecognizer& pan) { return shouldBeginPan(pan); });
  // The order counts here: select ignores an index outside the strip's list, so the list comes
  // first, and it centres the name in the row's width, so the layout comes next. It is forced
  // because the strip may already hold the same index without having applied it.
  indicatorView_->dataList = dataList();
  layoutViews();
  indicatorView_->select(selectIndex, false, true);
}

void AllCategoryViewController::layoutViews() {
  QWidget* v = viewIfLoaded();
  // Does nothing until viewDidLoad has built the subviews; it calls this only after the last of
  // them exists.
  if (!v || !indicatorView_) return;
  bgView_->setGeometry(v->rect());
  layoutTitleButton(titleButton_, v);
  // With a status bar of 47 and a navigation bar of 44 the strip starts at 47 + 44 + 20 = 111 and
  // the pager at 111 + 50 + 10 = 171. In a view lower than that the pager's height stops at 0
  // instead of going negative.
  const qreal stripTop = UtilsStore::statusBarHeight() + UtilsStore::navBarHeight() + kStripGap;
  indicatorView_->setGeometry(0, qRound(stripTop), v->width(), int(kStripHeight));
  const int pagerTop = qRound(stripTop + kStripHeight + kPagerGap);
  collectionView_->setGeometry(0, pagerTop, v->width(), std::max(0, v->height() - pagerTop));
}

void AllCategoryViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  if (!indicatorView_) return;
  layoutViews();
  // Runs after layoutViews, so the reloaded pages are sized from the pager's new frame.
  reloadPager();
  // The first jump waits for a list with something in it: while the list is empty the flag stays
  // false and the next layout pass tries again.
  if (!isFirstInit && !dataList().isEmpty()) {
    isFirstInit = true;
    collectionView_->reloadData();
    collectionView_->scrollToItem(platform::IndexPath{0, selectIndex},
                                  platform::CollectionView::ScrollCenteredHorizontally, false);
  }
  // Layout passes repeat; without the flag each one would add another registration and the handler
  // would run several times per change.
  if (!observing_) {
    observing_ = true;
    // The registration ends with the screen.
    platform::NotificationCenter::defaultCenter().addObserver(
        kFavoritesUpdate, [this](const platform::Notification&) { onFavoritesUpdate(); }, this);
  }
}

void AllCategoryViewController::reloadPager() {
  collectionView()->reloadData();
  // Before the first jump the pager has not yet reached `selectIndex`, so there is no shown
  // category to keep.
  if (!indicatorView_ || !isFirstInit) return;
  if (!sameNames(indicatorView_->dataList, dataList())) findSelectedCategoryAgain();
}

void AllCategoryViewController::findSelectedCategoryAgain() {
  const QList<CategoryBean> list = dataList();
  indicatorView_->dataList = list;
  if (list.isEmpty()) {
    // Nothing to select and no page to show.
    indicatorView_->collectionView()->reloadData();
    // The strip's index and title are left alone, so the title can still be found if the list
    // fills again.
    return;
  }
  // No match leaves 0, and of equal titles the first wins. If favourites appear at the head of the
  // list, a category at 2 is found again at 3.
  int index = 0;
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].title == indicatorView_->selectTitle) {
      index = int(i);
      break;
    }
  // Forced, because the index can be the same while the list behind it is new.
  indicatorView_->select(index, false, true);
  collectionView()->scrollToItem(platform::IndexPath{0, index}, platform::CollectionView::ScrollCenteredHorizontally,
                                 false);
  indicatorView_->collectionView()->reloadData();
}

void AllCategoryViewController::onFavoritesUpdate() {
  collectionView()->reloadData();
  // With two or more favourites the category was there before and after: no index moved.
  if (FavoritesManager::shared().list.size() >= 2) return;
  if (!indicatorView_) return;
  // A size of 0 or 1 can mean that the category went (1 to 0), came (0 to 1) or stayed (2 to 1);
  // in the last case the search simply finds the same title again.
  findSelectedCategoryAgain();
}

void AllCategoryViewController::scrollToPage(int index) {
  if (!indicatorView_) return;
  // After a strip tap the strip has already selected `index`, so this unforced call returns early.
  indicatorView_->select(index, true, false);
  // Checked against the live list, which may have become shorter than the one the strip still
  // shows.
  if (index >= 0 && index < dataList().size())
    collectionView()->scrollToItem(platform::IndexPath{0, index},
                                   platform::CollectionView::ScrollCenteredHorizontally, false);
}

bool AllCategoryViewController::shouldBeginPan(const platform::PanGestureRecognizer& pan) {
  // At x = 60 a drag moving right at 200 is refused, while one moving left at 200 begins. Exactly
  // 80 still counts as near the edge, and a sideways velocity of 0 is not rightward.
  return pan.location(viewIfLoaded()).x() > kBackSwipeEdge || pan.velocity(collectionView_).x() <= 0;
}

std::optional<int> AllCategoryViewController::centredVisibleCell() {
  CustomGestureCollectionView* pager = collectionView();
  const qreal middle = pager->bounds().center().x();
  for (platform::CollectionViewCell* cell : pager->visibleCells()) {
    const qreal cellMiddle = QRectF(cell->geometry()).center().x();
    // The first page within the distance is taken, without comparing it to the others. Pages lie a
    // pager's width apart, so from a width of 200 on two cannot both qualify. At 390 wide, a page
    // 150 off its place has a neighbour 240 off, and neither counts.
    if (std::abs(cellMiddle - middle) >= kCentredDistance) continue;
    if (const auto ip = pager->indexPathForCell(cell)) return ip->item;
    return std::nullopt;
  }
  return std::nullopt;
}

void AllCategoryViewController::scrollViewDidEndDecelerating(platform::ScrollView* scrollView) {
  if (scrollView != collectionView_ || !indicatorView_) return;
  // With no page close enough the strip keeps its selection. The pager itself is not moved, as it
  // already rests on the page.
  if (const std::optional<int> index = centredVisibleCell()) indicatorView_->select(*index, true, false);
}

int AllCategoryViewController::numberOfItemsInSection(platform::CollectionView*, int) {
  return int(dataList().size());
}

platform::CollectionViewCell* AllCategoryViewController::cellForItemAt(platform::CollectionView* collectionView,
                                                                       const platform::IndexPath& indexPath) {
  auto* cell = collectionView->dequeueReusableCell<CategoryPageCell>(kPageIdentifier, indexPath);
  const QList<CategoryBean> list = dataList();
  // Cells are reused, so the list is set in both cases: an index past the end gets an empty page
  // instead of the templates of the cell's last category.
  cell->dataList = indexPath.item < list.size() ? list[indexPath.item].items.value_or(QList<ArtItemBean>())
                                                : QList<ArtItemBean>();
  cell->collectionView()->reloadData();
  cell->onItemClick = platform::bound(this, [this](const ArtItemBean& bean) { onItemClick(bean); });
  return cell;
}

std::optional<QSizeF> AllCategoryViewController::sizeForItemAt(platform::CollectionView* collectionView,
                                                                platform::CollectionViewLayout*,
                                                                const platform::IndexPath&) {
  return QSizeF(collectionView->size());
}

void AllCategoryViewController::onItemClick(const ArtItemBean& bean) {
  FeatureLog::log(FeatureEvent::template_, FeatureAction::click,
                  {{QStringLiteral("category"), bean.categoryID.value_or(QString())},
                   {QStringLiteral("template_id"), bean.id.value_or(0)}});
  UtilsAd::showInter(QStringLiteral("all_click"));
  // `bean` is captured by value: the answer comes only after the sheet has left, when the page
  // that supplied it may have been reloaded.
  SelectSizeAlert::showOnKeyWindow(platform::bound(this, [this, bean](SizeType size) { onSizeSelected(size, bean); }));
}

void AllCategoryViewController::onSizeSelected(SizeType size, const ArtItemBean& bean) {
  FeatureLog::log(FeatureEvent::template_selectsize, FeatureAction::click, {{QStringLiteral("size"), name(size)}});
  // Made without a parent, so it has no owner until the push; with no navigation controller to
  // take it, it is deleted below.
  auto* vc = new SelectPhotoViewController;
  vc->artItemBean = bean;
  vc->size = size;
  if (platform::NavigationController* nav = navigationController())
    nav->pushViewController(vc, true);
  else
    delete vc;
}
