#pragma once
// A decoration drawn over or under a view's content: a linear gradient filling a rounded
// rectangle, or stroking one (a gradient border). It takes no touches, so taps reach the
// view below. Views find their decorations again by object name.

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <optional>

class GradientLayerView : public QWidget {
  Q_OBJECT
 public:
  explicit GradientLayerView(QWidget* parent = nullptr);

  std::optional<QList<QColor>> colors;
  std::optional<QList<qreal>> locations;  // absent: evenly spread
  QPointF startPoint{0.5, 0};             // unit points of the view
  QPointF endPoint{0.5, 1};
  qreal cornerRadius = 0;
  qreal lineWidth = 0;  // above 0: only a border of this width is drawn
  std::optional<qreal> opacity;

  // The gradient of `colors` over `rect` from `start` to `end` (unit points of `rect`).
  static QLinearGradient linearGradient(const QList<QColor>& colors, const std::optional<QList<qreal>>& locations,
                                        const QRectF& rect, QPointF start, QPointF end);

 protected:
  void paintEvent(QPaintEvent* e) override;
};
