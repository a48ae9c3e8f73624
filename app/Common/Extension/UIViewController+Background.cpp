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

// The "bg_common" picture, drawn once for a size and shared by every screen of that size:
// the screens are all as large as the window, so a page shown for the first time (a tab)
// paints the picture the first screen drew rather than parsing and drawing it again.
QImage drawnBackground(const QSize& size, const QSize& pixels, qreal ratio) {
  static QImage drawn;
  static QSize drawnFor;
  if (drawnFor == size && drawn.size() == pixels && drawn.devicePixelRatio() == ratio) return drawn;
  static QSvgRenderer renderer(QStringLiteral(":/images/bg_common.svg"));
  drawn = QImage();
  drawnFor = QSize();
  if (!renderer.isValid() || pixels.isEmpty()) return drawn;
  const QSizeF picture = renderer.defaultSize();
  if (picture.isEmpty()) return drawn;
  const QSizeF filled = picture.scaled(size, Qt::KeepAspectRatioByExpanding);
  const QRectF target((size.width() - filled.width()) / 2, (size.height() - filled.height()) / 2, filled.width(),
                      filled.height());
  drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(ratio);
  drawn.fill(Qt::transparent);
  QPainter p(&drawn);
  p.setClipRect(QRect(QPoint(0, 0), size));
  renderer.render(&p, target);
  drawnFor = size;
  return drawn;
}

// The picture drawn aspect-fill: scaled to cover the view, centred, clipped.
class BackgroundImageView : public QWidget {
 public:
  explicit BackgroundImageView(QWidget* parent) : QWidget(parent) {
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
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) drawn_ = drawnBackground(size(), pixels, ratio);
    if (drawn_.isNull()) return;
    const QRect dirty = e->rect() & rect();
    p.drawImage(dirty, drawn_, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
  }

 private:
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
