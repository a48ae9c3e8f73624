/*
 * Shows one settings row on a painted rounded background, with the name filling the space between
 * the icon and whatever stands on the right. config() copies a bean into the subviews, chooses
 * between arrow and value, and then runs the layout in resizeEvent() itself.
 */
#include "Module/Setting/view/SettingItemCell.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "Common/View/Theme.h"
#include "Module/Setting/SettingViewController.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

SettingItemCell::SettingItemCell(QWidget* parent) : platform::CollectionViewCell(parent) {
  iv_ = new platform::ImageView(this);
  iv_->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
  tvName_ = Theme::makeLabel(QString(), Theme::font(Theme::kBold, 18), this, Theme::textColor(0.6));
  tvName_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tvName_->setWordWrap(false);
  ivArrow_ = new platform::ImageView(platform::imageNamed(QStringLiteral("setting_arrow")), this);
  ivArrow_->resize(ivArrow_->image().deviceIndependentSize().toSize());
  tvSub_ = Theme::makeLabel(QString(), Theme::font(Theme::kRegular, 16), this, Theme::textColor(0.6));
  tvSub_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tvSub_->setWordWrap(false);
  tvSub_->hide();
  // The subviews let mouse events through, so a tap anywhere on the row reaches the cell.
  for (QWidget* w : {static_cast<QWidget*>(iv_), static_cast<QWidget*>(tvName_), static_cast<QWidget*>(ivArrow_),
                     static_cast<QWidget*>(tvSub_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingItemCell::config(const SettingItemBean& bean) {
  iv_->setImage(platform::imageNamed(bean.image));
  iv_->resize(iv_->image().deviceIndependentSize().toSize());
  tvName_->setText(bean.name);
  tvSub_->setText(bean.sub);
  // An empty value means the arrow, so exactly one of the two is set to show.
  ivArrow_->setVisible(bean.sub.isEmpty());
  tvSub_->setVisible(!bean.sub.isEmpty());
  // New content can change the icon's size and the value's width while the cell keeps its size, in
  // which case Qt sends no resize event. The null argument marks this direct call and skips the
  // base class handler.
  resizeEvent(nullptr);
}

void SettingItemCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 26, 26);
  p.fillPath(path, Theme::fillColor(0.1));
}

void SettingItemCell::resizeEvent(QResizeEvent* e) {
  if (e) platform::CollectionViewCell::resizeEvent(e);
  const int h = height();
  iv_->move(10, (h - iv_->height()) / 2);
  ivArrow_->move(width() - 20 - ivArrow_->width(), (h - ivArrow_->height()) / 2);
  const int nameX = iv_->geometry().right() + 1 + 10;
  const int subWidth = tvSub_->isVisible() ? tvSub_->sizeHint().width() : 0;
  tvSub_->setGeometry(width() - 20 - subWidth, 0, subWidth, h);
  // The name stops 8 before its right-hand neighbour: in a row 300 wide, a visible value 40 wide
  // starts at 240, so the name ends at 232.
  const int right = tvSub_->isVisible() ? tvSub_->x() - 8 : ivArrow_->x() - 8;
  tvName_->setGeometry(nameX, 0, std::max(0, right - nameX), h);
}
