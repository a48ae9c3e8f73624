/*
 * Feeds the home screen's vertical list as its data source and delegate. Section 0 is the banner
 * header and section S from 1 on is the category dataList[S - 1], with one item per section, so
 * counts, sizes, cells and titles must all keep to this shift by one. New data comes in through
 * setData, which decides how much to reload; the list then asks back for sections, sizes and
 * views. Taps go the other way, from reused cells through closures to the owner's callbacks, which
 * are read at the moment of the tap.
 */
#include "Module/Index/view/HomeUIView.h"

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/FavoritesManager.h"
#include "Core/FeatureLog.h"
#include "Core/UtilsStore.h"
#include "Module/Index/view/HomeHeaderView.h"
#include "Module/Index/view/HomeItemView.h"
#include "Module/Index/view/HomeSectionHeaderView.h"
#include "Module/Index/view/OffsetableRefreshControl.h"
#include "platform/foundation/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"

namespace {
// The section a reused row showed last.
constexpr const char* kShownSection = "homeSection";
}  // namespace

HomeUIView::HomeUIView(QWidget* parent) : QWidget(parent), refreshControl_(new OffsetableRefreshControl) {
  // Building the list here lets resizeEvent use collectionView_ without a check. The refresh
  // control already exists by then, since the initialiser list runs before this body.
  collectionView();
}

HomeUIView::~HomeUIView() = default;

QSizeF HomeUIView::headerSize() {
  const qreal width = screenWidth();
  return QSizeF(width, HomeHeaderView::headerHeight(width));
}

QSizeF HomeUIView::rowSize() { return QSizeF(screenWidth(), HomeItemView::kRowHeight); }

QSizeF HomeUIView::sectionHeaderSize(int section) {
  // A zero size leaves the banner without a title strip, in step with
  // viewForSupplementaryElementOfKind, which gives no view for section 0.
  return section == 0 ? QSizeF(0, 0) : QSizeF(screenWidth(), HomeSectionHeaderView::kHeight);
}

platform::CollectionView* HomeUIView::collectionView() {
  if (collectionView_) return collectionView_;
  auto* layout = new platform::CollectionViewFlowLayout;
  layout->setMinimumLineSpacing(0);
  layout->setHeaderReferenceSize(QSizeF(0, 0));
  collectionView_ = new platform::CollectionView(layout, this);
  collectionView_->setAttribute(Qt::WA_TranslucentBackground);
  collectionView_->registerCell<HomeHeaderView>(kHeaderIdentifier);
  collectionView_->registerCell<HomeItemView>(kItemIdentifier);
  collectionView_->registerSupplementaryView<HomeSectionHeaderView>(platform::kElementKindSectionHeader,
                                                                    kSectionHeaderIdentifier);
  // The banner starts under the status bar; room for the tab bar follows the last row.
  collectionView_->setContentInset(QMarginsF(0, -UtilsStore::statusBarHeight(), 0, kBottomInset));
  refreshControl_->setOverrideUserInterfaceStyle(platform::RefreshControl::InterfaceStyle::Dark);
  connect(refreshControl_, &platform::RefreshControl::valueChanged, this, [this] { onRefresh(); });
  collectionView_->setRefreshControl(refreshControl_);
  collectionView_->setDelegate(this);
  collectionView_->setDataSource(this);
  collectionView_->setGeometry(rect());
  return collectionView_;
}

void HomeUIView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  collectionView_->setGeometry(rect());
}

void HomeUIView::setData(const QList<CategoryBean>& list) {
  // Compared before dataList is replaced, as afterwards both sizes would be equal. With 4 old and
  // 4 new categories and 2 favourites, section 1 alone is reloaded; with 4 and 5, or with 1
  // favourite, the whole list is.
  const bool sameSections = list.size() == dataList.size();
  dataList = list;
  if (sameSections && FavoritesManager::shared().list.size() >= 2)
    collectionView()->reloadItems({platform::IndexPath{1, 0}});
  else
    collectionView()->reloadData();
}

void HomeUIView::onRefresh() {
  if (onRefreshCallback) onRefreshCallback();
}

int HomeUIView::numberOfSections(platform::CollectionView*) { return int(dataList.size()) + 1; }

int HomeUIView::numberOfItemsInSection(platform::CollectionView*, int) { return 1; }

platform::CollectionViewCell* HomeUIView::cellForItemAt(platform::CollectionView* collectionView,
                                                        const platform::IndexPath& indexPath) {
  if (indexPath.section == 0) {
    platform::CollectionViewCell* cell = collectionView->dequeueReusableCell(kHeaderIdentifier, indexPath);
    configureHeader(cell);
    return cell;
  }
  platform::CollectionViewCell* cell = collectionView->dequeueReusableCell(kItemIdentifier, indexPath);
  auto* row = qobject_cast<HomeItemView*>(cell);
  const int category = indexPath.section - 1;
  // A cell of another type, or a section past the end of the list, is returned unfilled instead of
  // reading beyond dataList.
  if (!row || category >= dataList.size()) return cell;
  // A category without items gets an empty list, so that a reused row does not keep the templates
  // of the one it showed before.
  row->dataList = dataList[category].items.value_or(QList<ArtItemBean>());
  row->collectionView()->reloadData();
  // A row that showed another category starts from its first template; the same row keeps
  // its place when it is drawn again.
  const QVariant shown = row->property(kShownSection);
  // A new row has no stored section, so the property is invalid and nothing is scrolled. A row
  // that showed section 2 and now gets 5 goes back to its start.
  if (shown.isValid() && shown.toInt() != indexPath.section) row->scrollToStart();
  row->setProperty(kShownSection, indexPath.section);
  // Set again on each configuration. The tap is logged with its category and template before the
  // owner hears of it, and missing ids are logged as an empty string and 0.
  row->onItemClick = platform::bound(this, [this](const ArtItemBean& bean) {
    FeatureLog::log(FeatureEvent::template_, FeatureAction::click,
                    {{QStringLiteral("category"), bean.categoryID.value_or(QString())},
                     {QStringLiteral("template_id"), bean.id.value_or(0)}});
    if (onItemClick) onItemClick(bean);
  });
  return cell;
}

void HomeUIView::configureHeader(platform::CollectionViewCell* cell) {
  auto* header = qobject_cast<HomeHeaderView*>(cell);
  if (!header) return;
  // Configuring the same header again replaces its actions.
  UIButton::custom_button_addWithAction(
      header->btUser(), platform::bound(this, [this] { if (onUserClick) onUserClick(); }), platform::TouchUpInside);
  UIView::ztDIY_view_addWithAction(
      header->customEntryceView(), platform::bound(this, [this] { if (onCustomClick) onCustomClick(); }),
      platform::TouchUpInside);
  UIView::ztDIY_view_addWithAction(
      header->babyFaceEntryceView(), platform::bound(this, [this] { if (onBabyFaceClick) onBabyFaceClick(); }),
      platform::TouchUpInside);
}

platform::CollectionReusableView* HomeUIView::viewForSupplementaryElementOfKind(platform::CollectionView* collectionView,
                                                                                const QString& kind,
                                                                                const platform::IndexPath& indexPath) {
  const int section = indexPath.section;
  // Titles exist for sections 1 to dataList.size(), the upper end included because categories are
  // counted from 1.
  if (kind != platform::kElementKindSectionHeader || section < 1 || section > dataList.size()) return nullptr;
  auto* header = qobject_cast<HomeSectionHeaderView*>(
      collectionView->dequeueReusableSupplementaryView(kind, kSectionHeaderIdentifier, indexPath));
  if (!header) return nullptr;
  header->setTitle(dataList[section - 1].title.value_or(QString()));
  // The section is captured by value, so a header reused for another category must pass through
  // here again to report the new one.
  UIButton::custom_button_addWithAction(
      header->btAll(), platform::bound(this, [this, section] { if (onCategoryClick) onCategoryClick(section); }),
      platform::TouchUpInside);
  return header;
}

std::optional<QSizeF> HomeUIView::sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                                const platform::IndexPath& indexPath) {
  return indexPath.section == 0 ? headerSize() : rowSize();
}

std::optional<QSizeF> HomeUIView::referenceSizeForHeaderInSection(platform::CollectionView*,
                                                                  platform::CollectionViewLayout*, int section) {
  return sectionHeaderSize(section);
}
