/*
 * Builds one numbered tip row: the number and its text on the left, a wrong and a right example
 * picture on the right, each with a badge. The index picks both the text and the pictures by name.
 * Positions are computed by hand, inwards from both edges, and recomputed at each resize, while
 * the rounded background is painted behind the children.
 */
#include "Module/SelectPhoto/View/TipItemView.h"

#include <QPainter>
#include <QPainterPath>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {

platform::ImageView* assetView(const QString& name, QWidget* parent) {
  auto* view = new platform::ImageView(parent);
  view->setImage(platform::imageNamed(name));
  view->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
  return view;
}

QSize assetSize(const platform::ImageView* view) {
  const QSizeF s = view->image().deviceIndependentSize();
  // Rounds the logical size, so a picture stored at double density still takes its intended space.
  return QSize(int(std::lround(s.width())), int(std::lround(s.height())));
}

}  // namespace

TipItemView::TipItemView(int index, QWidget* parent)
    : QWidget(parent),
      index_(index),
      tvIndex_(Theme::makeLabel(QString::number(index) + QLatin1Char(':'), Theme::font(Theme::kBold, 18), this,
                                Theme::themeGreen())),
      tvInfo_(Theme::makeLabel(localized(QStringLiteral("text_tip%1").arg(index)), Theme::font(Theme::kRegular, 12),
                               this)),
      ivWrong_(nullptr),
      ivRight_(nullptr),
      ivHeadWrong_(assetView(QStringLiteral("tip_%1_wrong").arg(index), this)),
      ivHeadRight_(assetView(QStringLiteral("tip_%1_right").arg(index), this)) {
  tvInfo_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tvInfo_->setWordWrap(true);
  // The badges sit over the heads' corners.
  ivWrong_ = assetView(QStringLiteral("tip_wrong"), this);
  ivRight_ = assetView(QStringLiteral("tip_right"), this);
  setFixedHeight(kHeight);
  // Gives the children their places already at construction, before a resize event arrives.
  layoutContent();
}

QSize TipItemView::sizeHint() const { return QSize(int(UtilsStore::screenWidth()) - 40, kHeight); }

void TipItemView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutContent();
}

void TipItemView::layoutContent() {
  const int h = height();
  const QSize indexSize = tvIndex_->sizeHint();
  tvIndex_->setGeometry(15, (h - indexSize.height()) / 2, indexSize.width(), indexSize.height());
  // QRect::right() is x + width - 1, hence the + 1: a number 20 wide ends at 35, and the text
  // starts at 49.
  const int infoX = tvIndex_->geometry().right() + 1 + 14;
  // heightForWidth can return -1 when it has no answer; the row's height then stands in, and it
  // also caps longer text.
  const int infoHeight = std::min(h, tvInfo_->heightForWidth(190) > 0 ? tvInfo_->heightForWidth(190) : h);
  tvInfo_->setGeometry(infoX, (h - infoHeight) / 2, 190, infoHeight);

  const QSize right = assetSize(ivHeadRight_);
  ivHeadRight_->setGeometry(width() - 18 - right.width(), (h - right.height()) / 2, right.width(), right.height());
  const QSize wrong = assetSize(ivHeadWrong_);
  // Placed from the right head leftwards, so that one must be set first: in a row 350 wide with
  // heads 60 wide, they start at 272 and 194.
  ivHeadWrong_->setGeometry(ivHeadRight_->x() - 18 - wrong.width(), (h - wrong.height()) / 2, wrong.width(),
                            wrong.height());
  const auto placeBadge = [](platform::ImageView* badge, const QWidget* head) {
    const QSize s = assetSize(badge);
    const QRect g = head->geometry();
    // Aligns the badge's bottom-right corner with the head's, so the heads need their final
    // geometry before this runs.
    badge->setGeometry(g.x() + g.width() - s.width(), g.y() + g.height() - s.height(), s.width(), s.height());
    badge->raise();
  };
  placeBadge(ivWrong_, ivHeadWrong_);
  placeBadge(ivRight_, ivHeadRight_);
}

void TipItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 24, 24);
  p.fillPath(path, Theme::textColor(0.15));
}
