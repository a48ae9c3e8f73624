#include "Commercial/guide/View/Guide2View.h"

#include <QPalette>
#include <QResizeEvent>

#include <limits>

#include "Commercial/guide/BtnListner.h"
#include "Commercial/guide/View/FaceSwapGuideUIView.h"
#include "Commercial/guide/View/Guide2ItemCell.h"
#include "Common/View/CustomPageContorl.h"
#include "Common/View/Theme.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsStore.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr qint64 kAutoEndMs = 5000;
const QString kCell = QStringLiteral("cell");
}  // namespace

Guide2View::Guide2View(QWidget* parent) : QWidget(parent) {
  QPalette p = palette();
  p.setColor(QPalette::Window, Theme::background());
  setPalette(p);
  setAutoFillBackground(true);

  // Its picture is drawn when the carousel is first shown: at launch it waits hidden behind
  // the welcome page, and drawing the picture then would only delay the first frame.
  bgImage_ = new platform::ImageView(this);
  bgImage_->setContentMode(platform::ImageView::ContentMode::ScaleToFill);

  auto* layout = new platform::CollectionViewFlowLayout;
  layout->setItemSize(QSizeF(screenWidth(), screenHeight()));
  layout->setMinimumLineSpacing(0);
  layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Horizontal);
  collectionView_ = new platform::CollectionView(layout, this);
  collectionView_->setGeometry(0, 0, int(screenWidth()), int(screenHeight()));
  collectionView_->setPagingEnabled(true);
  collectionView_->registerCell<Guide2ItemCell>(kCell);

  button_ = new platform::Button(this);
  // Hidden behind the welcome page at launch, the carousel makes its dots and draws its button
  // once the welcome page has shown its first picture; its pages wait until it shows.
  platform::LaunchPaint::afterFirstPaint(this, [this] {
    makeDots();
    FaceSwapGuideUIView::styleContinueButton(button_);
  });
  connect(button_, &QAbstractButton::clicked, this, [this] { btnClick(); });
  layoutParts();
}

Guide2View::~Guide2View() {
  if (countTimer) countTimer->invalidate();
}

void Guide2View::makeDots() {
  if (pageContor_) return;
  pageContor_ = new CustomPageContorl(this);
  pageContor_->show();
  layoutParts();
}

void Guide2View::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (bgImage_->image().isNull()) bgImage_->setImage(platform::imageNamed(QStringLiteral("guide_bg")));
  // Made behind the welcome page, the pages would only read their posters and hold players
  // for clips nobody sees for as long as the welcome page shows.
  if (!collectionView_->dataSource()) {
    makeDots();
    collectionView_->setDataSource(this);
    collectionView_->setDelegate(this);
  }
}

void Guide2View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void Guide2View::layoutParts() {
  const int w = width(), h = height();
  bgImage_->setGeometry(rect());
  const QRect buttonFrame(20, h - 67 - 65, std::max(0, w - 40), 65);
  button_->setGeometry(buttonFrame);
  if (pageContor_) pageContor_->setGeometry((w - 64) / 2, buttonFrame.top() - 40 - 8, 64, 8);
}

int Guide2View::numberOfItemsInSection(platform::CollectionView*, int) { return std::numeric_limits<int>::max(); }

platform::CollectionViewCell* Guide2View::cellForItemAt(platform::CollectionView* collectionView,
                                                        const platform::IndexPath& indexPath) {
  auto* cell = collectionView->dequeueReusableCell<Guide2ItemCell>(kCell, indexPath);
  cell->configure(indexPath.item % 3);
  // Hidden behind the welcome page, the carousel plays nothing until it is shown.
  if (!startToPlay) cell->avPlayer()->pause();
  return cell;
}

void Guide2View::willDisplayCell(platform::CollectionView*, platform::CollectionViewCell* cell,
                                 const platform::IndexPath& indexPath) {
  realRow = indexPath.item;
  curIndex = realRow % 3;
  pageContor_->setCurrentPage(curIndex);
  auto* page = qobject_cast<Guide2ItemCell*>(cell);
  if (!page) return;
  shown_.insert(indexPath.item, page);
  if (!startToPlay) return;
  page->avPlayer()->seek(0);
  page->avPlayer()->play();
  const int row = indexPath.item;
  page->endBlock = platform::bound(this, [this, row] { advanceFrom(row); });
}

void Guide2View::didEndDisplayingItemAt(platform::CollectionView*, const platform::IndexPath& indexPath) {
  const QPointer<Guide2ItemCell> page = shown_.take(indexPath.item);
  // A cell already showing another row plays that one now.
  if (page && !shown_.values().contains(page)) page->avPlayer()->pause();
}

void Guide2View::advance() { advanceFrom(realRow); }

void Guide2View::advanceFrom(int endedRow) {
  collectionView_->scrollToItem({0, endedRow + 1}, platform::CollectionView::ScrollCenteredHorizontally, true);
  if (endedRow >= 2 && !countTimer) {
    countTimer = platform::Scheduler::shared().repeating(kAutoEndMs, [this] {
      countTimer->invalidate();
      if (mListener) mListener->onBtnClick(QStringLiteral("auto"), true);
    });
  }
}

void Guide2View::btnClick() {
  if (countTimer) countTimer->invalidate();
  if (mListener) mListener->onBtnClick(QStringLiteral("manual"), true);
}

void Guide2View::scrollViewDidEndDecelerating(platform::ScrollView*) { UtilsLog::log("guide", "slide", {}); }
