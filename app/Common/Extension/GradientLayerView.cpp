/*
 * Paints a gradient into a rounded rectangle or along its border, reading the public fields afresh
 * at each paint. The geometry and colour stops come from linearGradient, which is static and uses
 * no view state, so it also serves callers that have no view.
 */
#include "Common/Extension/GradientLayerView.h"

#include <QPainter>
#include <QPainterPath>

GradientLayerView::GradientLayerView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

QLinearGradient GradientLayerView::linearGradient(const QList<QColor>& colors,
                                                  const std::optional<QList<qreal>>& locations, const QRectF& rect,
                                                  QPointF start, QPointF end) {
  // Unit points are scaled to the rectangle: for one 200 by 100 at the origin, (0.5, 0) to (0.5,
  // 1) becomes (100, 0) to (100, 100).
  QLinearGradient g(rect.left() + start.x() * rect.width(), rect.top() + start.y() * rect.height(),
                    rect.left() + end.x() * rect.width(), rect.top() + end.y() * rect.height());
  const qsizetype n = colors.size();
  // A single colour is handled apart because the even spacing below divides by n - 1.
  if (n == 1) {
    g.setColorAt(0, colors.first());
    g.setColorAt(1, colors.first());
    return g;
  }
  // Locations count only if there is one per colour; otherwise three colours fall at 0, 0.5 and 1.
  const bool useLocations = locations && locations->size() == n;
  for (qsizetype i = 0; i < n; ++i) {
    const qreal at = useLocations ? qBound<qreal>(0, locations->at(i), 1) : qreal(i) / qreal(n - 1);
    g.setColorAt(at, colors.at(i));
  }
  return g;
}

void GradientLayerView::paintEvent(QPaintEvent*) {
  if (!colors || colors->isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (opacity) p.setOpacity(qBound<qreal>(0, *opacity, 1));
  const QRectF r(rect());
  const QLinearGradient g = linearGradient(*colors, locations, r, startPoint, endPoint);
  QPainterPath path;
  if (lineWidth > 0) {
    // The stroke runs along the rectangle inset by the line width, centred on that path.
    path.addRoundedRect(r.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth), cornerRadius, cornerRadius);
    // With a line width of 2 the path lies 2 inside the edge and the stroke covers the band from 1
    // to 3.
    p.strokePath(path, QPen(QBrush(g), lineWidth));
  } else {
    path.addRoundedRect(r, cornerRadius, cornerRadius);
    p.fillPath(path, g);
  }
}
