#pragma once
// A push button with the phone's per-state looks: a title, title colour, image and
// stretchable background image for each state (normal, highlighted, disabled, selected),
// the state's own value falling back to the normal one; edge insets that shift the image
// and the title; and the darkening of images while pressed unless turned off.
//
// The image and the title sit side by side (image first), centred as a group; an edge
// inset (left, top, right, bottom) shifts its element by ((left - right) / 2,
// (top - bottom) / 2), as the phone platform does for centred content.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QRectF>

namespace platform {

// Events of a control, as bit masks with the platform's values.
enum ControlEvent : unsigned {
  TouchDown = 1u << 0,
  TouchUpInside = 1u << 6,
  TouchUpOutside = 1u << 7,
  TouchCancel = 1u << 8,
  ValueChanged = 1u << 12,
};

// An image drawn stretched over a rectangle: the cap insets (in points) keep their size,
// the middle stretches.
struct StretchableImage {
  QImage image;          // its device pixel ratio is its scale
  QMarginsF capInsets;   // left, top, right, bottom
  bool isNull() const { return image.isNull(); }
  QSizeF pointSize() const { return image.deviceIndependentSize(); }
};

// Draws `img` over `target`, keeping the cap insets unstretched.
void drawStretchable(QPainter& p, const QRectF& target, const StretchableImage& img);

class Button : public QAbstractButton {
  Q_OBJECT
 public:
  enum State : unsigned { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };

  explicit Button(QWidget* parent = nullptr);

  // The current state: a combination of the flags above.
  unsigned state() const;
  bool isHighlighted() const { return isDown(); }
  bool isSelected() const { return selected_; }
  void setSelected(bool s);

  void setTitle(const QString& title, unsigned state = Normal);
  QString title(unsigned state = Normal) const;  // the state's own, else the normal one
  QString currentTitle() const { return title(state()); }

  void setTitleColor(const QColor& color, unsigned state = Normal);
  QColor titleColor(unsigned state = Normal) const;
  QColor currentTitleColor() const { return titleColor(state()); }

  void setImage(const QImage& image, unsigned state = Normal);
  QImage image(unsigned state = Normal) const;
  QImage currentImage() const { return image(state()); }

  // A null image clears the state's background.
  void setBackgroundImage(const QImage& image, unsigned state = Normal, const QMarginsF& capInsets = {});
  StretchableImage backgroundImage(unsigned state = Normal) const;
  // The state's own background, without falling back to the normal one.
  StretchableImage ownBackgroundImage(unsigned state) const { return backgrounds_.value(state); }
  StretchableImage currentBackgroundImage() const { return backgroundImage(state()); }

  // The title's opacity over its state's colour (the title label's alpha), 1 by default.
  qreal titleAlpha() const { return titleAlpha_; }
  void setTitleAlpha(qreal alpha);

  QFont titleFont() const { return font(); }
  void setTitleFont(const QFont& f);

  QMarginsF titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const QMarginsF& m);
  QMarginsF imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const QMarginsF& m);
  QMarginsF contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const QMarginsF& m);

  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool on);

  // The title's one-line size in the title font, and the current image's size in points.
  QSizeF titleIntrinsicSize() const;
  QSizeF imageViewSize() const;
  // Where the image and the title are drawn, in the button's coordinates.
  QRectF imageRect() const;
  QRectF titleRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  void layoutContent(QRectF* imageRect, QRectF* titleRect) const;
  template <typename T>
  T lookup(const QHash<unsigned, T>& map, unsigned state) const;

  QHash<unsigned, QString> titles_;
  QHash<unsigned, QColor> titleColors_;
  QHash<unsigned, QImage> images_;
  QHash<unsigned, StretchableImage> backgrounds_;
  QMarginsF titleInsets_, imageInsets_, contentInsets_;
  bool adjustsImageWhenHighlighted_ = true;
  bool selected_ = false;
  qreal titleAlpha_ = 1;
};

}  // namespace platform
