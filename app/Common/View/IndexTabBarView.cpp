/*
 * Shows four tab buttons over a background picture and reports their taps through clickTabHandler.
 * The constructor builds the buttons with makeItem, which connects each click to onTab; onTab
 * calls the handler and then moves the selection among the first three. resizeEvent places the two
 * pictures by hand, while a horizontal layout inside the bar picture shares its width among the
 * buttons.
 */
#include "Common/View/IndexTabBarView.h"

#include <QHBoxLayout>

#include <cmath>

#include "Common/View/TabBarItemButton.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

using platform::ImageView;

IndexTabBarView::IndexTabBarView(QWidget* parent)
    : QWidget(parent),
      bgImageView_(new ImageView(platform::imageNamed(QStringLiteral("tabBarBg")), this)),
      tabBarView_(new ImageView(platform::imageNamed(QStringLiteral("tabBar")), this)) {
  homeItem_ = makeItem(Home, "tabHomeNormal", "homeSelected", "home");
  customItem_ = makeItem(Custom, "tabCustomizeNormal", "customizeSelected", "customize");
  vorlixItem_ = makeItem(Vorlix, "vorlixNormal", "vorlixSelected", "ai_vorlix");
  // No selected picture is given, because onTab returns before the selection loop for this item
  // and so never selects it.
  chartItem_ = makeItem(Chat, "chatTabNormal", nullptr, "chat");
  homeItem_->setSelected(true);

  auto* stack = new QHBoxLayout(tabBarView_);
  stack->setContentsMargins(20, 0, 20, 0);
  stack->setSpacing(10);
  for (TabBarItemButton* item : {homeItem_, customItem_, vorlixItem_, chartItem_})
    stack->addWidget(item, 1, Qt::AlignVCenter);
}

TabBarItemButton* IndexTabBarView::makeItem(int tag, const char* normal, const char* selected, const char* caption) {
  auto* item = new TabBarItemButton(tabBarView_);
  item->setImage(platform::imageNamed(QString::fromLatin1(normal)));
  if (selected) item->setSelectedImage(platform::imageNamed(QString::fromLatin1(selected)));
  item->setText(localized(QString::fromLatin1(caption)));
  item->setSelected(false);
  item->setTag(tag);
  // Equal widths: every item may shrink or grow alike.
  item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  connect(item, &QAbstractButton::clicked, this, [this, item] { onTab(item); });
  return item;
}

void IndexTabBarView::onTab(TabBarItemButton* item) {
  if (!item) return;
  // The handler runs before the selection moves, so during the call the items still show the old
  // one. Without a handler the selection moves all the same.
  if (clickTabHandler) clickTabHandler(item->tag());
  if (item == chartItem_) return;
  // Setting all three, not just the tapped one, is what clears the previous selection.
  for (TabBarItemButton* each : {homeItem_, customItem_, vorlixItem_}) each->setSelected(each == item);
}

QSize IndexTabBarView::sizeHint() const {
  return QSize(int(std::ceil(UtilsStore::screenWidth())), int(std::ceil(UtilsStore::tabBarHeight())));
}

void IndexTabBarView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  bgImageView_->setGeometry(rect());
  // Its own picture's size, one point below the top, centred.
  const QSize bar = tabBarView_->sizeHint();
  // A picture 350 wide in a view 390 wide starts at x = 20; its height does not follow the view's.
  tabBarView_->setGeometry((width() - bar.width()) / 2, 1, bar.width(), bar.height());
}
