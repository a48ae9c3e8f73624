#include "Commercial/guide/View/NetWorkView.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "platform/foundation/LaunchPaint.h"

namespace {

// The rounded box with its rim.
class NoticeBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::noNetworkBorder(), 1));
    p.setBrush(Theme::noNetworkBox());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

}  // namespace

NetWorkView::NetWorkView(QWidget* parent) : QWidget(parent) {
  box_ = new NoticeBox(this);
  tvText_ = new QLabel(box_);
  tvText_->setTextFormat(Qt::PlainText);
  tvText_->setAlignment(Qt::AlignCenter);
  // The English text is wider than the box: two centred lines instead of the middle of one.
  tvText_->setWordWrap(true);
  // The notice starts out invisible: at launch its text is set after the first picture.
  platform::LaunchPaint::afterFirstPaint(this, [this] {
    tvText_->setText(localized("no_net_work"));
    tvText_->setFont(Theme::font(Theme::kBold, 15));
    layoutText();
  });
  QPalette p = tvText_->palette();
  p.setColor(QPalette::WindowText, Theme::textColor());
  tvText_->setPalette(p);
}

void NetWorkView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  box_->setGeometry(50, kBoxTop, std::max(0, width() - 100), kBoxHeight);
  layoutText();
}

void NetWorkView::layoutText() {
  // The text spans the box less 10 points a side and ends 20 points above its bottom edge,
  // or lower when its wrapped lines need more room, so that none of them is cut.
  const int width = std::max(0, box_->width() - 20);
  const int height = std::max(box_->height() - 20, tvText_->heightForWidth(width));
  tvText_->setGeometry(10, 0, width, std::min(height, box_->height()));
}
