#include "Common/Extension/UIViewController+Background.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include "Common/View/Theme.h"
#include "platform/ui/ViewController.h"

namespace {

// The "bg_common" picture, drawn aspect-fill: scaled to cover the view, centred, clipped.
class BackgroundImageView : public QWidget {
 public:
  explicit BackgroundImageView(QWidget* parent) : QWidget(parent), renderer_(QStringLiteral(":/images/bg_common.svg")) {
    setObjectName(kBackgroundImageViewName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }

  // Drawn once for the view's size, then copied: whatever plays over the picture (a clip's
  // every frame) has it painted again under it.
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) draw(pixels, ratio);
    if (drawn_.isNull()) return;
    const QRect dirty = e->rect() & rect();
    p.drawImage(dirty, drawn_, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
  }

 private:
  void draw(const QSize& pixels, qreal ratio) {
    drawn_ = QImage();
    if (!renderer_.isValid() || pixels.isEmpty()) return;
    const QSizeF picture = renderer_.defaultSize();
    if (picture.isEmpty()) return;
    const QSizeF filled = picture.scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(),
                        filled.height());
    drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    drawn_.setDevicePixelRatio(ratio);
    drawn_.fill(Qt::transparent);
    QPainter p(&drawn_);
    p.setClipRect(rect());
    renderer_.render(&p, target);
  }

  QSvgRenderer renderer_;
  QImage drawn_;
};

}  // namespace

void setupBackgroundImage(platform::ViewController* vc) {
  if (!vc) return;
  QWidget* view = vc->view();
  Theme::setScreenBackground(view);
  if (view->findChild<QWidget*>(kBackgroundImageViewName, Qt::FindDirectChildrenOnly)) return;
  auto* image = new BackgroundImageView(view);
  image->lower();
  image->show();
}
