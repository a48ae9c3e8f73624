/*
 * Draws a horizontal strip of titles with one of them lit. The titles in dataList give the
 * collection view its item count, cell texts and cell widths, while selectIndex decides which cell
 * is lit. A tap goes through select, which stores the choice, reloads and scrolls, and then
 * reaches the owner through onItemClick. Changing dataList alone redraws nothing: reloadData has
 * to follow.
 */
#include "Module/History/View/HistoryIndicatorView.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Common/View/GradientLabel.h"
#include "Common/View/Theme.h"
#include "Core/UtilsStore.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace {
const QString kItemIdentifier = QStringLiteral("HistoryIndicatorItemView");
}  // namespace

HistoryIndicatorItemView::HistoryIndicatorItemView(QWidget* parent)
    : platform::CollectionViewCell(parent),
      selectedColors(UtilsStore::themeGradientColors()),
      normalColors({Theme::textColor(0.51), Theme::textColor(0.51)}),
      selectedFont(Theme::font(Theme::kMedium, 20)),
      normalFont(Theme::font(Theme::kMedium, 18)),
      tv_(new GradientLabel(this)),
      selectView_(new QWidget(this)),
      background_(Theme::textColor(0)) {
  selectView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  selectView_->lower();
  tv_->setAttribute(Qt::WA_TransparentForMouseEvents);
  tv_->setAlignment(Qt::AlignCenter);
  tv_->setGradientColors(normalColors);
  applySelected(false);
}

void HistoryIndicatorItemView::applySelected(bool selected) {
  background_ = selected ? Theme::textColor(0.1) : Theme::textColor(0);
  tv_->setGradientColors(selected ? selectedColors : normalColors);
  tv_->setFont(selected ? selectedFont : normalFont);
  tv_->update();
  // The selected font is 20 and the normal one 18, so the label's size hint changes with the state
  // while the cell's size doesn't. Running the handler directly recentres the label; it ignores
  // its event, so null will do.
  resizeEvent(nullptr);
  update();
}

void HistoryIndicatorItemView::paintEvent(QPaintEvent*) {
  if (background_.alpha() == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background_);
  // Half the height: a pill.
  const qreal radius = height() / 2.0;
  p.drawRoundedRect(QRectF(rect()), radius, radius);
}

void HistoryIndicatorItemView::resizeEvent(QResizeEvent*) {
  selectView_->setGeometry(rect());
  const QSize hint = tv_->sizeHint();
  // Centres the label at its natural size: 60 wide in a cell of 100, it starts at x = 20.
  tv_->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(), hint.height());
}

HistoryIndicatorView::HistoryIndicatorView(QWidget* parent) : QWidget(parent) {
  auto* layout = new platform::CollectionViewFlowLayout;
  layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Horizontal);
  layout->setMinimumLineSpacing(20);
  collectionView_ = new platform::CollectionView(layout, this);
  collectionView_->setContentInset(QMarginsF(20, 0, 20, 0));
  collectionView_->registerCell<HistoryIndicatorItemView>(kItemIdentifier);
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
}

qreal HistoryIndicatorView::itemWidth(const QString& title) {
  // Measured in the larger, selected font whatever the state, so selecting a title never changes
  // its cell's width. An advance of 75 gives 115.
  return QFontMetricsF(Theme::font(Theme::kMedium, 20)).horizontalAdvance(title) + 40;
}

void HistoryIndicatorView::reloadData() {
  ++reloads_;
  collectionView_->reloadData();
}

void HistoryIndicatorView::select(int index, bool animated, bool force) {
  const bool inRange = index >= 0 && index < dataList.size();
  if (force) {
    Q_ASSERT_X(inRange, "HistoryIndicatorView::select", "a forced index must be within the titles");
    // The assert vanishes in release builds, so the return still keeps dataList[index] within
    // range.
    if (!inRange) return;
  } else if (!inRange || index == selectIndex) {
    return;
  }
  // Stored before the reload, because the cells compare themselves with selectIndex as they are
  // filled.
  selectIndex = index;
  selectTitle = dataList[index];
  reloadData();
  collectionView_->scrollToItem(platform::IndexPath{0, index}, platform::CollectionView::ScrollCenteredHorizontally,
                                animated);
}

int HistoryIndicatorView::numberOfItemsInSection(platform::CollectionView*, int) { return int(dataList.size()); }

platform::CollectionViewCell* HistoryIndicatorView::cellForItemAt(platform::CollectionView* cv,
                                                                  const platform::IndexPath& ip) {
  auto* cell = cv->dequeueReusableCell<HistoryIndicatorItemView>(kItemIdentifier, ip);
  if (!cell) return cv->dequeueReusableCell(kItemIdentifier, ip);
  cell->tv()->setText(dataList.value(ip.item));
  // Set in both directions, since a reused cell may still be lit from the title it showed before.
  cell->applySelected(ip.item == selectIndex);
  return cell;
}

void HistoryIndicatorView::didSelectItemAt(platform::CollectionView*, const platform::IndexPath& ip) {
  // A tap on the title already selected makes select return early, yet onItemClick below still
  // fires.
  select(ip.item, true, false);
  if (onItemClick) onItemClick(ip.item);
}

std::optional<QSizeF> HistoryIndicatorView::sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                                          const platform::IndexPath& ip) {
  return QSizeF(itemWidth(dataList.value(ip.item)), kItemHeight);
}

void HistoryIndicatorView::resizeEvent(QResizeEvent*) { collectionView_->setGeometry(rect()); }
