/*
 * Creates and restyles a button whose gradient and border are drawn for a rectangle derived from
 * the screen width, not from the button's own geometry. The caller therefore has to lay the button
 * out at that same size, and owns it, as it is made without a parent. make sets no border itself;
 * that comes with the first setEnabled call.
 */
#include "Module/Custom/View/GenerateButton.h"

#include <QRectF>

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/UtilsStore.h"
#include "platform/ui/Button.h"

namespace GenerateButton {

namespace {
// A screen 390 wide gives 350 x 65.
QRectF buttonRect() { return QRectF(0, 0, UtilsStore::screenWidth() - 40, kHeight); }
}  // namespace

platform::Button* make(const QString& title) {
  auto* button = new platform::Button;
  button->setTitle(title);
  button->setTitleColor(Theme::textOnThemeColor());
  button->setTitleFont(Theme::font(Theme::kBold, 21));
  UIButton::setGradientStyle(button, UtilsStore::themeGradientColors(), buttonRect(), kCornerRadius, QPointF(0, 0.5),
                             QPointF(1, 0.5));
  return button;
}

void setEnabled(platform::Button* button, bool enabled) {
  if (!button) return;
  button->setEnabled(enabled);
  UIView::setGradientBorder(button, enabled ? std::optional<QList<QColor>>(UtilsStore::fadeWhiteColors()) : std::nullopt, std::nullopt,
                            buttonRect(), std::nullopt, 1, kCornerRadius, QPointF(0, 0.5), QPointF(1, 0.5));
}

}  // namespace GenerateButton
