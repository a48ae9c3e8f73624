/*
 * Draws a push button from titles, colours, images and backgrounds stored per state. state() folds
 * the enabled, pressed and selected flags into one key, and lookup() finds the value for that key
 * or the nearest fallback. layoutContent() places image and title side by side for both painting
 * and the rect getters, so the two agree. Backgrounds go through drawStretchable(), which cuts a
 * picture into nine parts so that its corners keep their shape while the middle stretches.
 */
#include "platform/ui/Button.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

// The pressed look of an image without a pressed image of its own: a third darker.
QImage darkened(const QImage& src) {
  QImage out = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  // The black lands only where the picture already has coverage, so transparent areas stay
  // transparent. The rectangle is in device-independent units because the painter scales by the
  // image's pixel ratio.
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), QColor(0, 0, 0, 85));
  return out;
}

// The three spans of one axis: source (pixels) and target (points).
struct Spans {
  std::array<qreal, 4> src;
  std::array<qreal, 4> dst;
};

Spans spans(qreal srcLength, qreal scale, qreal capLow, qreal capHigh, qreal dstStart, qreal dstLength) {
  qreal lo = capLow, hi = capHigh;
  // Caps too large for the target shrink together in proportion: 10 and 30 into a length of 20
  // become 5 and 15, leaving no middle. The source cuts below still use the full caps, so the
  // corners are scaled down, not cropped.
  if (lo + hi > dstLength && lo + hi > 0) {
    const qreal k = dstLength / (lo + hi);
    lo *= k;
    hi *= k;
  }
  Spans s;
  // Caps are in points and the source is in pixels: 40 pixels at scale 2 with caps of 5 are cut at
  // 10 and 30.
  s.src = {0, capLow * scale, srcLength - capHigh * scale, srcLength};
  if (s.src[2] - s.src[1] < 1) {
    // The caps cover the whole picture (a corner-radius picture made just big enough):
    // stretch a one-pixel slice at the seam.
    const qreal seam = qBound<qreal>(0.5, (s.src[1] + s.src[2]) / 2, srcLength - 0.5);
    // For 20 pixels with caps of 10 at scale 1 the seam is 10 and the slice runs from 9.5 to 10.5.
    // The bound on the seam keeps the slice inside the picture.
    s.src[1] = seam - 0.5;
    s.src[2] = seam + 0.5;
  }
  s.dst = {dstStart, dstStart + lo, dstStart + dstLength - hi, dstStart + dstLength};
  return s;
}

}  // namespace

void drawStretchable(QPainter& p, const QRectF& target, const StretchableImage& si) {
  if (si.isNull() || target.isEmpty()) return;
  const QImage& img = si.image;
  const qreal scale = img.devicePixelRatio() > 0 ? img.devicePixelRatio() : 1.0;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (si.capInsets.isNull()) {
    p.drawImage(target, img, QRectF(0, 0, img.width(), img.height()));
    p.restore();
    return;
  }
  const Spans h = spans(img.width(), scale, si.capInsets.left(), si.capInsets.right(), target.left(), target.width());
  const Spans v = spans(img.height(), scale, si.capInsets.top(), si.capInsets.bottom(), target.top(), target.height());
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF dst(QPointF(h.dst[col], v.dst[row]), QPointF(h.dst[col + 1], v.dst[row + 1]));
      const QRectF src(QPointF(h.src[col], v.src[row]), QPointF(h.src[col + 1], v.src[row + 1]));
      // A cap of zero, or a middle squeezed out by the caps, leaves an empty part with nothing to
      // draw.
      if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0) continue;
      p.drawImage(dst, img, src);
    }
  }
  p.restore();
}

Button::Button(QWidget* parent) : QAbstractButton(parent) {
  titleColors_.insert(Normal, Qt::white);
  setFocusPolicy(Qt::NoFocus);
}

unsigned Button::state() const {
  unsigned s = Normal;
  // Disabled and Highlighted exclude each other, so a disabled button never looks pressed;
  // Selected combines with either.
  if (!isEnabled()) s |= Disabled;
  else if (isDown()) s |= Highlighted;
  if (selected_) s |= Selected;
  return s;
}

// Tries the exact state, then its flags in the order Disabled, Selected, Highlighted, then Normal.
// Selected with Highlighted thus takes the Selected value when the pair has none, and the
// Highlighted one only if that is absent too. With no Normal value the result is
// default-constructed, which callers see as an empty title or a null image.
template <typename T>
T Button::lookup(const QHash<unsigned, T>& map, unsigned state) const {
  auto it = map.constFind(state);
  if (it != map.constEnd()) return *it;
  // A combined state without a value of its own takes its strongest single flag's.
  for (unsigned flag : {unsigned(Disabled), unsigned(Selected), unsigned(Highlighted)}) {
    if ((state & flag) && state != flag) {
      it = map.constFind(flag);
      if (it != map.constEnd()) return *it;
    }
  }
  return map.value(Normal);
}

void Button::setSelected(bool s) {
  if (selected_ == s) return;
  selected_ = s;
  updateGeometry();
  update();
}

// A null title removes the entry, so the state falls back to another's; an empty but non-null one
// is stored and shows no text in that state.
void Button::setTitle(const QString& title, unsigned state) {
  if (title.isNull())
    titles_.remove(state);
  else
    titles_.insert(state, title);
  // The base class's text() follows the Normal title only.
  if (state == Normal) setText(title);
  updateGeometry();
  update();
}
QString Button::title(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(const QColor& color, unsigned state) {
  if (color.isValid())
    titleColors_.insert(state, color);
  else
    titleColors_.remove(state);
  update();
}
QColor Button::titleColor(unsigned state) const { return lookup(titleColors_, state); }

void Button::setImage(const QImage& image, unsigned state) {
  if (image.isNull())
    images_.remove(state);
  else
    images_.insert(state, image);
  updateGeometry();
  update();
}
QImage Button::image(unsigned state) const { return lookup(images_, state); }

void Button::setBackgroundImage(const QImage& image, unsigned state, const QMarginsF& capInsets) {
  if (image.isNull())
    backgrounds_.remove(state);
  else
    backgrounds_.insert(state, StretchableImage{image, capInsets});
  // The background plays no part in sizeHint(), so a repaint is enough.
  update();
}
StretchableImage Button::backgroundImage(unsigned state) const { return lookup(backgrounds_, state); }

void Button::setTitleFont(const QFont& f) {
  setFont(f);
  updateGeometry();
  update();
}

void Button::setTitleEdgeInsets(const QMarginsF& m) {
  titleInsets_ = m;
  // Title and image insets only move what is drawn and leave the size hint alone, unlike the
  // content insets below.
  update();
}
void Button::setImageEdgeInsets(const QMarginsF& m) {
  imageInsets_ = m;
  update();
}
void Button::setContentEdgeInsets(const QMarginsF& m) {
  contentInsets_ = m;
  updateGeometry();
  update();
}
void Button::setAdjustsImageWhenHighlighted(bool on) {
  adjustsImageWhenHighlighted_ = on;
  update();
}

QSizeF Button::titleIntrinsicSize() const {
  const QString t = currentTitle();
  if (t.isEmpty()) return {0, 0};
  const QFontMetricsF fm(font());
  return {std::ceil(fm.horizontalAdvance(t)), std::ceil(fm.height())};
}

QSizeF Button::imageViewSize() const {
  const QImage img = currentImage();
  return img.isNull() ? QSizeF(0, 0) : img.deviceIndependentSize();
}

void Button::layoutContent(QRectF* imageRect, QRectF* titleRect) const {
  const QRectF content = QRectF(rect()).marginsRemoved(contentInsets_);
  const QSizeF wi = imageViewSize();
  QSizeF wt = titleIntrinsicSize();
  // The image keeps its size and the title gives way: with 100 of content, an image of 30 and a
  // title of 90, the title gets 70. It never goes below zero.
  wt.setWidth(qMax<qreal>(0, qMin(wt.width(), content.width() - wi.width())));
  // Image and title are centred as one group, with the image first and no gap between them.
  const qreal x0 = content.center().x() - (wi.width() + wt.width()) / 2;
  const qreal cy = content.center().y();
  QRectF img(x0, cy - wi.height() / 2, wi.width(), wi.height());
  QRectF title(x0 + wi.width(), cy - wt.height() / 2, wt.width(), wt.height());
  auto shift = [](const QMarginsF& m) {
    // Opposite insets work against each other and half the difference is the shift: left 10 and
    // right 0 move the item 5 to the right, and equal insets do not move it.
    return QPointF((m.left() - m.right()) / 2, (m.top() - m.bottom()) / 2);
  };
  if (imageRect) *imageRect = img.translated(shift(imageInsets_));
  if (titleRect) *titleRect = title.translated(shift(titleInsets_));
}

QRectF Button::imageRect() const {
  QRectF r;
  layoutContent(&r, nullptr);
  return r;
}

QRectF Button::titleRect() const {
  QRectF r;
  layoutContent(nullptr, &r);
  return r;
}

QSize Button::sizeHint() const {
  const QSizeF wi = imageViewSize();
  const QSizeF wt = titleIntrinsicSize();
  const qreal w = wi.width() + wt.width() + contentInsets_.left() + contentInsets_.right();
  const qreal h = qMax(wi.height(), wt.height()) + contentInsets_.top() + contentInsets_.bottom();
  // Rounding up keeps a fractional size from cutting the content short.
  return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void Button::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const unsigned s = state();
  const bool darken = (s & Highlighted) && adjustsImageWhenHighlighted_;

  StretchableImage bg = backgroundImage(s);
  if (!bg.isNull()) {
    // Darkening stands in for a missing pressed picture, so a state with an entry of its own is
    // drawn as given. The image below follows the same rule.
    if (darken && !backgrounds_.contains(s)) bg.image = darkened(bg.image);
    drawStretchable(p, QRectF(rect()), bg);
  }

  QRectF imgRect, txtRect;
  layoutContent(&imgRect, &txtRect);
  QImage img = image(s);
  if (!img.isNull()) {
    if (darken && !images_.contains(s)) img = darkened(img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(imgRect, img);
  }
  const QString t = title(s);
  if (!t.isEmpty() && txtRect.width() > 0 && titleAlpha_ > 0) {
    p.setFont(font());
    QColor color = titleColor(s);
    // The title's alpha multiplies the colour's own, so a half-transparent colour at 0.5 is drawn
    // at a quarter.
    color.setAlphaF(float(color.alphaF() * titleAlpha_));
    p.setPen(color);
    // The half point of slack keeps a title that just fits from being elided over a rounding
    // difference.
    const QString shown = QFontMetricsF(font()).elidedText(t, Qt::ElideRight, txtRect.width() + 0.5);
    p.drawText(txtRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
  }
}

void Button::setTitleAlpha(qreal alpha) {
  // Clamping before the comparison means a value out of range, such as 1.5 when the alpha is
  // already 1, causes no repaint.
  alpha = std::clamp<qreal>(alpha, 0, 1);
  if (alpha == titleAlpha_) return;
  titleAlpha_ = alpha;
  update();
}

void Button::changeEvent(QEvent* e) {
  QAbstractButton::changeEvent(e);
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
}

}  // namespace platform

// Compiled here rather than in the library-wide moc unit, so linking the button does not
// drag in the meta-objects of every other platform header.
#include "moc_Button.cpp"
