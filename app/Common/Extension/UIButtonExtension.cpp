/*
 * Styles buttons with generated background pictures, places image and title through edge insets,
 * and attaches closures to buttons. The solid and gradient styles both build on setBackgroundColor
 * and end with the same disabled look. Closures are kept per button in a ClosureStore under one
 * key, as a dictionary from event mask to closure. The click connection holds no closure itself
 * but looks up the stored one at each click, so replacing a closure needs no new connection.
 */
#include "Common/Extension/UIButtonExtension.h"

#include <QPointer>

#include "Common/Extension/ClosureStore.h"
#include "Common/Extension/UIColorExtension.h"
#include "Common/Extension/UIImageExtension.h"
#include "Core/DebugLog.h"
#include "Core/UtilsStore.h"

using platform::Button;

namespace UIButton {

namespace {

const QString kClickKey = QStringLiteral("zt_click_key");

// A component of 200 becomes 150.
QColor pressed(const QColor& c) {
  // Black at 10 % blended a quarter: only the other colour's components count, so this is
  // 75 % of each component with the alpha kept.
  return UIColor::blended(c, QColor::fromRgbF(0, 0, 0, 0.1f), 0.25);
}

void applyDisabledLook(Button* button, qreal cornerRadius) {
  setBackgroundColor(button, UIColor::fromHex(QStringLiteral("#333333")), cornerRadius, Button::Disabled);
  button->setTitleColor(QColor::fromRgbF(1, 1, 1, 0.3f), Button::Disabled);
}

}  // namespace

void setBackgroundColor(Button* button, const std::optional<QColor>& color, qreal cornerRadius, unsigned state) {
  if (!button) return;
  if (color) {
    // With radius 8 and screen scale 3 the side is max(16, 3) = 16 and each cap is 8, so the
    // rounded corners lie wholly inside the caps and are not stretched. With radius 0 the scale
    // provides the side, which keeps the picture from being empty.
    const qreal side = qMax(2 * cornerRadius, UtilsStore::screenScale());
    const QImage img = UIImage::imageWithColor(*color, QSizeF(side, side), cornerRadius);
    const qreal cap = side / 2;
    button->setBackgroundImage(img, state, QMarginsF(cap, cap, cap, cap));
  } else {
    button->setBackgroundImage(QImage(), state);
  }
  button->setAdjustsImageWhenHighlighted(false);
}

void setSolidStyle(Button* button, const std::optional<QColor>& color, qreal cornerRadius) {
  if (!button) return;
  setBackgroundColor(button, color, cornerRadius, Button::Normal);
  setBackgroundColor(button, color ? std::optional<QColor>(pressed(*color)) : std::nullopt, cornerRadius,
                     Button::Highlighted);
  applyDisabledLook(button, cornerRadius);
}

void setGradientStyle(Button* button, const std::optional<QList<QColor>>& colors, const std::optional<QRectF>& rect,
                      qreal cornerRadius, QPointF start, QPointF end) {
  if (!button) return;
  std::optional<QList<QColor>> cs = colors;
  // An empty list is treated as no colours at all, because first() and last() below need at least
  // one element.
  if (cs && cs->isEmpty()) {
    debugLog(QStringLiteral("gradient style without colours"));
    cs.reset();
  }
  // The button's size is read at this moment, so a caller that passes no rectangle needs to have
  // sized the button first.
  const QSizeF size = rect ? rect->size() : QSizeF(button->size());
  button->setBackgroundImage(UIImage::gradientImage(cs, size, cornerRadius, start, end), Button::Normal);
  if (cs) {
    // Two steps make the pressed colour: components of 100 and 200 blend to 125, which pressed()
    // then darkens to about 94.
    const QColor mid = UIColor::blended(cs->first(), cs->last(), 0.25);
    setBackgroundColor(button, pressed(mid), cornerRadius, Button::Highlighted);
  } else {
    button->setBackgroundImage(QImage(), Button::Normal);
    button->setBackgroundImage(QImage(), Button::Highlighted);
  }
  applyDisabledLook(button, cornerRadius);
  button->setAdjustsImageWhenHighlighted(false);
}

void layoutImageTitle(Button* button, ButtonImagePosition position, qreal spacing) {
  if (!button) return;
  const QSizeF image = button->imageViewSize();
  const QSizeF title = button->titleIntrinsicSize();
  const qreal wi = image.width(), hi = image.height(), wt = title.width(), ht = title.height();
  const qreal h = spacing / 2;
  // QMarginsF is (left, top, right, bottom).
  switch (position) {
    // A negative inset pushes the content area out past that edge, so the title shifts left and
    // down while the image shifts right and up. For a 20 by 20 image, a 60 by 16 title and spacing
    // 8, the title gets left -20 and bottom -24, the image top -20 and right -60.
    case ButtonImagePosition::top:
      button->setTitleEdgeInsets(QMarginsF(-wi, 0, 0, -hi - h));
      button->setImageEdgeInsets(QMarginsF(0, -ht - h, -wt, 0));
      break;
    case ButtonImagePosition::left:
      button->setTitleEdgeInsets(QMarginsF(h, 0, -h, 0));
      button->setImageEdgeInsets(QMarginsF(-h, 0, spacing, 0));
      break;
    // Image and title swap places, each moved by the other's width plus half the spacing: with
    // widths 20 and 60 and spacing 8, the title goes 24 left and the image 64 right. The opposite
    // insets cancel out, so neither area changes size.
    case ButtonImagePosition::right:
      button->setTitleEdgeInsets(QMarginsF(-wi - h, 0, wi + h, 0));
      button->setImageEdgeInsets(QMarginsF(wt + h, 0, -wt - h, 0));
      break;
    case ButtonImagePosition::bottom:
      button->setTitleEdgeInsets(QMarginsF(-wi, -hi - h, 0, 0));
      button->setImageEdgeInsets(QMarginsF(0, 0, -wt, -ht - h));
      break;
  }
}

void custom_button_addWithAction(Button* button, std::function<void()> action, unsigned mask) {
  if (!button) return;
  // The whole dictionary is read, changed and written back, so closures stored for other masks
  // survive.
  ActionDictionary dic = actionDic(button).value_or(ActionDictionary{});
  dic.insert(QString::number(mask), std::move(action));
  setActionDic(button, dic);
  if (mask != platform::TouchUpInside) return;
  ClosureStore* store = ClosureStore::findOrCreate(button, kClickKey);
  if (!store->hooked) {
    // One target-action pair per button, as the platform keeps one per target and action.
    QPointer<Button> guard(button);
    // The store is the connection's context object, so Qt drops the connection when either the
    // store or the button is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, store, [guard] {
      if (guard) touchUpInSideBtnActionWithBtn(guard);
    });
    store->hooked = true;
  }
}

void touchUpInSideBtnActionWithBtn(Button* button) {
  // The lookup key must be formed exactly as in custom_button_addWithAction, as the mask's decimal
  // text.
  ClosureStore::run(button, kClickKey, QString::number(platform::TouchUpInside));
}

std::optional<ActionDictionary> actionDic(const Button* button) { return ClosureStore::read(button, kClickKey); }
void setActionDic(Button* button, const std::optional<ActionDictionary>& dic) {
  ClosureStore::write(button, kClickKey, dic);
}

}  // namespace UIButton

platform::Button* makeTextButton(const QString& title, const QFont& font, const QColor& color) {
  auto* b = new Button();
  b->setTitle(title, Button::Normal);
  b->setTitleColor(color, Button::Normal);
  // The same colour is set for both states so that pressing does not recolour the title.
  b->setTitleColor(color, Button::Highlighted);
  b->setTitleFont(font);
  return b;
}
