#include "platform/ui/ImageView.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/DisplayLink.h"

namespace platform {
namespace {
qint64 now() { return Scheduler::shared().monotonicMs(); }

// Pictures shrunk to the pixels they are drawn at, shared by every view on the main thread:
// a list that hands its cells another picture as it scrolls finds it already shrunk. Keyed by
// the source picture (a cache key is never reused) and the size; the cost is in KiB.
QCache<QPair<qint64, quint64>, QImage>& shrunkPictures() {
  static QCache<QPair<qint64, quint64>, QImage> cache(32 * 1024);
  return cache;
}

QImage shrunk(const QImage& img, const QSize& pixels, qreal ratio) {
  const QPair<qint64, quint64> key(img.cacheKey(), (quint64(quint32(pixels.width())) << 32) | quint32(pixels.height()));
  if (const QImage* hit = shrunkPictures().object(key); hit && hit->devicePixelRatio() == ratio) return *hit;
  QImage out = shrinkPicture(img, pixels);
  out.setDevicePixelRatio(ratio);
  shrunkPictures().insert(key, new QImage(out), int(std::max<qsizetype>(1, out.sizeInBytes() / 1024)));
  return out;
}
}  // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
  link_ = std::make_unique<DisplayLink>([this](qint64 t) { onFrame(t); });
}

ImageView::ImageView(const QImage& image, QWidget* parent) : ImageView(parent) { image_ = image; }

ImageView::~ImageView() = default;

void ImageView::setImage(const QImage& image) { setImage(image, 0); }

void ImageView::setImage(const QImage& image, int fadeMs) {
  if (fadeMs > 0) {
    fadeFrom_ = image_;
    fadeStart_ = now();
    fadeMs_ = fadeMs;
  } else {
    fadeFrom_ = QImage();
    fadeMs_ = 0;
  }
  const bool sizeChanged = image.deviceIndependentSize() != image_.deviceIndependentSize();
  image_ = image;
  scaled_ = QImage();
  scaledFrom_ = 0;
  if (sizeChanged) updateGeometry();
  updateLink();
  update();
}

qreal ImageView::fadeProgress() const {
  if (fadeMs_ <= 0) return 1;
  return std::clamp(qreal(now() - fadeStart_) / fadeMs_, qreal(0), qreal(1));
}

void ImageView::endFade() {
  fadeFrom_ = QImage();
  fadeMs_ = 0;
}

void ImageView::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  update();
}

void ImageView::setClipsToBounds(bool clips) {
  clipsToBounds_ = clips;
  update();
}

void ImageView::setCornerRadius(qreal radius) {
  cornerRadius_ = std::max<qreal>(0, radius);
  update();
}

void ImageView::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

void ImageView::setAnimationImages(const QList<QImage>& frames) {
  frames_ = frames;
  if (frames_.isEmpty()) stopAnimating();
  frameIndex_ = 0;
  update();
}

void ImageView::setAnimationDuration(double seconds) { animationSeconds_ = std::max(0.0, seconds); }

void ImageView::setAnimationRepeatCount(int count) { repeatCount_ = std::max(0, count); }

void ImageView::startAnimating() {
  if (frames_.isEmpty() || animating_) return;
  animating_ = true;
  animationStart_ = now();
  frameIndex_ = 0;
  updateLink();
  update();
}

void ImageView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  frameIndex_ = 0;
  updateLink();
  update();
}

QImage ImageView::displayedImage() const {
  if (animating_ && !frames_.isEmpty()) return frames_.value(frameIndex_);
  return image_;
}

void ImageView::updateLink() {
  if (animating_ || fadeMs_ > 0)
    link_->start();
  else
    link_->invalidate();
}

void ImageView::onFrame(qint64 t) {
  if (fadeMs_ > 0 && t - fadeStart_ >= fadeMs_) endFade();
  if (animating_) {
    const int count = int(frames_.size());
    const double loopMs = (animationSeconds_ > 0 ? animationSeconds_ : count / 30.0) * 1000.0;
    const double elapsed = double(t - animationStart_);
    const qint64 loop = qint64(elapsed / loopMs);
    if (repeatCount_ > 0 && loop >= repeatCount_) {
      animating_ = false;
      frameIndex_ = 0;
    } else {
      const double inLoop = elapsed - double(loop) * loopMs;
      frameIndex_ = std::clamp(int(inLoop / loopMs * count), 0, count - 1);
    }
  }
  updateLink();
  update();
}

QRectF ImageView::contentRect(const QSizeF& imagePoints, const QRectF& bounds, ContentMode mode) {
  if (imagePoints.isEmpty()) return {};
  switch (mode) {
    case ContentMode::ScaleToFill:
      return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      const QSizeF s = imagePoints.scaled(
          bounds.size(), mode == ContentMode::ScaleAspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
      return QRectF(bounds.center() - QPointF(s.width() / 2, s.height() / 2), s);
    }
    case ContentMode::Center:
      return QRectF(bounds.center() - QPointF(imagePoints.width() / 2, imagePoints.height() / 2), imagePoints);
  }
  return bounds;
}

void drawUnscaled(QPainter& p, const QPointF& at, const QImage& img) {
  // Smoothing a picture drawn pixel for pixel changes nothing on screen, but it takes the
  // raster engine off its plain blit onto a path that splits every picture over threads.
  const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
  if (smooth && p.transform().type() <= QTransform::TxTranslate) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(at, img);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  } else {
    p.drawImage(at, img);
  }
}

namespace {
// The source pixels under each of `to` pixels spread over `from`: [first, last], the two
// ends weighted by how much of them lies under it, the ones between whole.
struct Span {
  int first = 0, last = 0;
  float firstWeight = 1, lastWeight = 1;
};
std::vector<Span> spans(int from, int to) {
  std::vector<Span> out(size_t(std::max(0, to)));
  const double step = double(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * step, b = std::min(double(from), (i + 1) * step);
    Span& s = out[size_t(i)];
    s.first = std::min(from - 1, int(a));
    s.last = std::clamp(int(std::ceil(b)) - 1, s.first, from - 1);
    if (s.first == s.last) {
      s.firstWeight = s.lastWeight = float(b - a);
    } else {
      s.firstWeight = float(s.first + 1 - a);
      s.lastWeight = float(b - s.last);
    }
  }
  return out;
}
}  // namespace

QImage shrinkPicture(const QImage& img, const QSize& pixels) {
  // Qt's smooth scaling reads premultiplied and opaque 32-bit pictures as they are, spread over
  // its threads when large; only a picture that is not premultiplied is averaged here.
  if (img.format() != QImage::Format_ARGB32 || pixels.isEmpty() || pixels.width() > img.width() ||
      pixels.height() > img.height()) {
    QImage out = img.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(img.devicePixelRatio());
    return out;
  }
  // Qt's own smooth scaling first converts a picture that is not premultiplied into a full-size
  // copy; the fresh pages of that copy cost far more than the averaging. Here each source row
  // is premultiplied into one small buffer as it is read.
  const int w = pixels.width(), h = pixels.height(), sw = img.width();
  const std::vector<Span> xs = spans(sw, w), ys = spans(img.height(), h);
  const float area = float(double(sw) / w * double(img.height()) / h);
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  std::vector<QRgb> row(static_cast<size_t>(sw));
  std::vector<float> sum(static_cast<size_t>(w) * 4);
  for (int oy = 0; oy < h; ++oy) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const Span& sy = ys[size_t(oy)];
    for (int y = sy.first; y <= sy.last; ++y) {
      const float wy = y == sy.first ? sy.firstWeight : (y == sy.last ? sy.lastWeight : 1.0f);
      const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < sw; ++x) row[size_t(x)] = qPremultiply(line[x]);
      float* s = sum.data();
      for (const Span& sx : xs) {
        float a = 0, r = 0, g = 0, b = 0;
        for (int x = sx.first; x <= sx.last; ++x) {
          const float wx = x == sx.first ? sx.firstWeight : (x == sx.last ? sx.lastWeight : 1.0f);
          const QRgb p = row[size_t(x)];
          a += wx * float(qAlpha(p));
          r += wx * float(qRed(p));
          g += wx * float(qGreen(p));
          b += wx * float(qBlue(p));
        }
        s[0] += wy * a;
        s[1] += wy * r;
        s[2] += wy * g;
        s[3] += wy * b;
        s += 4;
      }
    }
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(oy));
    const auto channel = [area](float v) { return std::clamp(int(v / area + 0.5f), 0, 255); };
    for (int ox = 0; ox < w; ++ox) {
      const float* s = sum.data() + size_t(ox) * 4;
      const int a = channel(s[0]);
      // Premultiplied: no colour above its alpha, whatever the rounding did.
      dst[ox] = qRgba(std::min(channel(s[1]), a), std::min(channel(s[2]), a), std::min(channel(s[3]), a), a);
    }
  }
  out.setDevicePixelRatio(img.devicePixelRatio());
  return out;
}

QSize ImageView::sizeHint() const {
  const QSizeF s = image_.deviceIndependentSize();
  return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void ImageView::drawPicture(QPainter& p, const QImage& img, qreal opacity) const {
  if (img.isNull() || opacity <= 0) return;
  const QRectF target = contentRect(img.deviceIndependentSize(), QRectF(rect()), contentMode_);
  if (target.isEmpty()) return;
  p.setOpacity(opacity);
  if (target.size() == img.deviceIndependentSize())
    drawUnscaled(p, target.topLeft(), img);
  else
    p.drawImage(target, img);
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath rounded;
  if (cornerRadius_ > 0) rounded.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  if (background_.alpha() > 0) {
    if (cornerRadius_ > 0)
      p.fillPath(rounded, background_);
    else
      p.fillRect(rect(), background_);
  }
  if (clipsToBounds_ && cornerRadius_ > 0) p.setClipPath(rounded);
  if (animating_) {
    drawPicture(p, displayedImage(), 1);
    return;
  }
  if (fadeMs_ > 0) {
    // A cross-dissolve: the two pictures added up, weighted, on a layer of their own, so
    // what shows is the plain mix of the two, transparency included.
    // (The raster engine's additive mode is exact only at full opacity: each picture is
    // weighted on a layer first.)
    const qreal progress = fadeProgress();
    const auto weighted = [this](const QImage& img, qreal opacity) {
      const qreal ratio = devicePixelRatioF();
      QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
      layer.setDevicePixelRatio(ratio);
      layer.fill(Qt::transparent);
      QPainter l(&layer);
      l.setRenderHint(QPainter::SmoothPixmapTransform);
      drawPicture(l, img, opacity);
      return layer;
    };
    QImage mix = weighted(fadeFrom_, 1 - progress);
    {
      QPainter m(&mix);
      m.setCompositionMode(QPainter::CompositionMode_Plus);
      m.drawImage(QPointF(0, 0), weighted(image_, progress));
    }
    p.drawImage(QPointF(0, 0), mix);
    return;
  }
  drawShownPicture(p);
}

void ImageView::drawShownPicture(QPainter& p) {
  if (image_.isNull()) return;
  const QRectF target = contentRect(image_.deviceIndependentSize(), QRectF(rect()), contentMode_);
  const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
  const QSize pixels = (target.size() * ratio).toSize();
  // Only shrinking pays: a picture drawn at or above its own size is resampled as it is.
  if (pixels.isEmpty() || pixels.width() >= image_.width() || pixels.height() >= image_.height()) {
    scaled_ = QImage();
    drawPicture(p, image_, 1);
    return;
  }
  if (scaledFrom_ != image_.cacheKey() || scaled_.size() != pixels) {
    scaled_ = shrunk(image_, pixels, ratio);
    scaledFrom_ = image_.cacheKey();
  }
  p.setOpacity(1);
  drawUnscaled(p, target.topLeft(), scaled_);
}

}  // namespace platform
