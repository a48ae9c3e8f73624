#include "Common/Extension/UIViewController+Background.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Common/View/Theme.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/ViewController.h"

namespace {

const QString kPicture = QStringLiteral(":/images/bg_common.svg");

// The picture for a view of `size` points, `pixels` big: aspect-fill, scaled to cover the
// view, centred, clipped. Any thread (the renderer is the caller's own).
QImage drawPicture(QSvgRenderer& renderer, const QSize& size, const QSize& pixels, qreal ratio) {
  if (!renderer.isValid() || pixels.isEmpty()) return {};
  const QSizeF picture = renderer.defaultSize();
  if (picture.isEmpty()) return {};
  const QSizeF filled = picture.scaled(size, Qt::KeepAspectRatioByExpanding);
  const QRectF target((size.width() - filled.width()) / 2, (size.height() - filled.height()) / 2, filled.width(),
                      filled.height());
  QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(ratio);
  drawn.fill(Qt::transparent);
  QPainter p(&drawn);
  p.setClipRect(QRect(QPoint(0, 0), size));
  renderer.render(&p, target);
  return drawn;
}

QSize pixelsOf(const QSize& size, qreal ratio) { return (QSizeF(size) * ratio).toSize(); }

// One picture drawn ahead on a worker thread, for the first view of its size to take.
struct Prepared {
  QSize size;
  qreal ratio = 0;
  std::shared_future<QImage> image;
};
std::mutex g_preparedMutex;
std::optional<Prepared> g_prepared;

// The picture drawn ahead for this size, if it is done; whatever was there goes.
QImage takePrepared(const QSize& size, qreal ratio) {
  std::optional<Prepared> prepared;
  {
    std::lock_guard lock(g_preparedMutex);
    prepared = std::exchange(g_prepared, std::nullopt);
  }
  if (!prepared || prepared->size != size || prepared->ratio != ratio) return {};
  if (prepared->image.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return {};
  return prepared->image.get();
}

// The picture drawn once for a size and shared by every screen of that size (main thread):
// the screens are all as large as the window, so a page shown for the first time (a tab)
// paints the picture the first screen drew rather than parsing and drawing it again.
QImage drawnBackground(const QSize& size, const QSize& pixels, qreal ratio) {
  static QImage drawn;
  static QSize drawnFor;
  if (drawnFor == size && drawn.size() == pixels && drawn.devicePixelRatio() == ratio) return drawn;
  drawn = takePrepared(size, ratio);
  if (drawn.isNull()) {
    static QSvgRenderer renderer(kPicture);
    drawn = drawPicture(renderer, size, pixels, ratio);
  }
  drawnFor = drawn.isNull() ? QSize() : size;
  return drawn;
}

// The "bg_common" picture, drawn aspect-fill: scaled to cover the view, centred, clipped.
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
    const QSize pixels = pixelsOf(size(), ratio);
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) drawn_ = drawnBackground(size(), pixels, ratio);
    if (drawn_.isNull()) return;
    const QRect dirty = e->rect() & rect();
    p.drawImage(dirty, drawn_, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
  }

 private:
  QImage drawn_;
};

}  // namespace

void prepareBackgroundImage(const QSize& size, qreal ratio) {
  if (size.isEmpty() || ratio <= 0) return;
  auto draw = std::make_shared<std::packaged_task<QImage()>>([size, ratio] {
    QSvgRenderer renderer(kPicture);
    return drawPicture(renderer, size, pixelsOf(size, ratio), ratio);
  });
  {
    std::lock_guard lock(g_preparedMutex);
    g_prepared = Prepared{size, ratio, draw->get_future().share()};
  }
  platform::Dispatch::global([draw] { (*draw)(); });
}

void setupBackgroundImage(platform::ViewController* vc) {
  if (!vc) return;
  QWidget* view = vc->view();
  Theme::setScreenBackground(view);
  if (view->findChild<QWidget*>(kBackgroundImageViewName, Qt::FindDirectChildrenOnly)) return;
  auto* image = new BackgroundImageView(view);
  image->lower();
  image->show();
}
