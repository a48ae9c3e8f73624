/*
 * Paints each picture with QPainter when it is first asked for and keeps the result in one hash
 * shared by the whole namespace. A request goes through named, which looks in the hash and on a
 * miss has make choose the drawing code by name; that code works in points and leaves the pixel
 * scale to draw. typingFrames takes the same path, so its frames are cached and released like the
 * other pictures. The hash has no lock.
 */
#include "Module/ChatBot/View/ChatImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

#include "Common/View/Theme.h"
#include "platform/foundation/DeviceProfile.h"

namespace ChatImages {
namespace {

QColor withAlpha(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}

// Lets the callers think in points: at a scale of 3, a picture of 60 x 60 points gets 180 x 180
// pixels, and the device pixel ratio, set before the painter opens, makes the painter do the
// conversion.
QImage draw(QSizeF points, const std::function<void(QPainter&)>& paint) {
  const double scale = platform::DeviceProfile::current().scale;
  QImage image((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  // A new QImage has uninitialised pixels, so whatever the drawing leaves uncovered has to be
  // cleared first.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return image;
}

// A bubble of 60 x 60 points, corners of 21 so it stretches with cap insets of 21.
QImage bubble(const QColor& fill, const QColor& border) {
  return draw({60, 60}, [&](QPainter& p) {
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // The pen is centred on the path, so the half-point inset keeps the 1-point border inside the
    // image, and its outer edge has a radius of 20.5 + 0.5 = 21.
    p.drawRoundedRect(QRectF(0.5, 0.5, 59, 59), 20.5, 20.5);
  });
}

QImage sendButton(bool enabled) {
  return draw({44, 44}, [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? Theme::themeGreen() : Theme::textColor(0.2));
    p.drawEllipse(QRectF(0, 0, 44, 44));
    QPainterPath arrow;
    arrow.moveTo(22, 12);
    arrow.lineTo(22, 32);
    arrow.moveTo(14, 20);
    arrow.lineTo(22, 12);
    arrow.lineTo(30, 20);
    p.setPen(QPen(enabled ? Theme::textOnThemeColor() : Theme::textColor(0.5), 3, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    // Without this the circle's brush would still be set and would fill the arrow's head.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
  });
}

// Three dots rising in turn over the cycle of frames.
QImage typingFrame(int index) {
  return draw({30, 30}, [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    for (int dot = 0; dot < 3; ++dot) {
      // Each dot trails the one before by a sixth of the cycle, 10 frames, and the clipped sine
      // rests it for half the cycle. At index 15 the lifts are 5, 2.5 and 0, which gives opacities
      // of 1, 0.75 and 0.5.
      const double phase = 2 * M_PI * (double(index) / kTypingFrameCount - dot / 6.0);
      const double lift = std::max(0.0, std::sin(phase)) * 5;
      p.setBrush(withAlpha(Theme::textColor(), 0.5 + lift / 10));
      p.drawEllipse(QPointF(7 + dot * 8, 17 - lift), 3, 3);
    }
  });
}

QImage make(const QString& name) {
  if (name == QLatin1String("chatBg")) {
    return draw({390, 260}, [](QPainter& p) {
      QRadialGradient glow(QPointF(300, 0), 320);
      // Beyond the radius the last stop's colour continues, so the bottom left corner, about 397
      // points from the centre, stays transparent.
      glow.setColorAt(0, withAlpha(Theme::themeGreen(), 0.28));
      glow.setColorAt(1, withAlpha(Theme::themeGreen(), 0));
      p.fillRect(QRectF(0, 0, 390, 260), glow);
    });
  }
  if (name == QLatin1String("closeCircular")) {
    return draw({40, 40}, [](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(Theme::textColor(0.15));
      p.drawEllipse(QRectF(6, 6, 28, 28));
      p.setPen(QPen(Theme::textColor(), 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(15, 15), QPointF(25, 25));
      p.drawLine(QPointF(25, 15), QPointF(15, 25));
    });
  }
  if (name == QLatin1String("chatDelete")) {
    return draw({24, 24}, [](QPainter& p) {
      p.setPen(QPen(Theme::textColor(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
      p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
      p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
      p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
      QPainterPath bin;
      bin.moveTo(6, 6.5);
      bin.lineTo(7.2, 20.5);
      bin.lineTo(16.8, 20.5);
      bin.lineTo(18, 6.5);
      p.drawPath(bin);
      p.drawLine(QPointF(10.2, 10), QPointF(10.5, 17));
      p.drawLine(QPointF(13.8, 10), QPointF(13.5, 17));
    });
  }
  if (name == QLatin1String("send")) return sendButton(true);
  if (name == QLatin1String("sendDisable")) return sendButton(false);
  if (name == QLatin1String("sendMsgBg")) return bubble(withAlpha(Theme::themeGreen(), 0.16), withAlpha(Theme::themeGreen(), 0.45));
  if (name == QLatin1String("receiveMsgBg")) return bubble(Theme::panelColor(), Theme::textColor(0.12));
  if (name == QLatin1String("rightArrow")) {
    return draw({8, 14}, [](QPainter& p) {
      p.setPen(QPen(Theme::textColor(0.6), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(1.5, 1.5), QPointF(6.5, 7), QPointF(1.5, 12.5)}));
    });
  }
  // Reached only by names that match nothing above; one that is no frame either ends as a null
  // image, which named caches too.
  for (int i = 0; i < kTypingFrameCount; ++i)
    if (name == typingFrameName(i)) return typingFrame(i);
  return {};
}

}  // namespace

QString typingFrameName(int i) { return QString::asprintf("对话加载_000%02d", i); }

namespace {
QHash<QString, QImage>& made() {
  static QHash<QString, QImage> pictures;
  return pictures;
}
}  // namespace

QImage named(const QString& name) {
  // The returned copy shares its pixels with the entry, and that extra reference is what keeps
  // releaseUnused from dropping it.
  auto it = made().find(name);
  if (it == made().end()) it = made().insert(name, make(name));
  return it.value();
}

void releaseUnused() {
  // A picture whose data only this cache refers to is detached.
  made().removeIf([](const QHash<QString, QImage>::iterator it) { return it.value().isDetached(); });
}

// The first call draws every frame not yet cached; holding the returned list keeps them all in the
// cache.
QList<QImage> typingFrames() {
  QList<QImage> frames;
  frames.reserve(kTypingFrameCount);
  for (int i = 0; i < kTypingFrameCount; ++i) frames.append(named(typingFrameName(i)));
  return frames;
}

}  // namespace ChatImages
