#pragma once
// A label whose text is filled with a left-to-right gradient of its colours (red and blue
// until set). Without colours it draws no text. The tab bar's captions and the watermark
// stamped on finished pictures are drawn with it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QList>

class GradientLabel : public QLabel {
  Q_OBJECT
 public:
  explicit GradientLabel(QWidget* parent = nullptr);

  const QList<QColor>& gradientColors() const { return gradientColors_; }
  void setGradientColors(const QList<QColor>& colors);

  // The size a one-line label of `text` in `font` fits in, in points.
  static QSizeF fittingSize(const QString& text, const QFont& font);
  // Draws `text` into `rect` filled with the gradient of `colors`, evenly spaced from the
  // left edge to the right one at half height. Nothing without colours. Any thread.
  static void drawGradientText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                               const QList<QColor>& colors, int flags = Qt::AlignCenter);
  // The label's picture for `text`: `fittingSize` at `scale`. Any thread.
  static QImage renderText(const QString& text, const QFont& font, const QList<QColor>& colors, qreal scale);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QList<QColor> gradientColors_;
};
