#pragma once
// Button looks (solid, gradient, the grey disabled look), image and title placement,
// closure actions, and the plain text button.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

#include "platform/ui/Button.h"

// Where the image sits relative to the title.
enum class ButtonImagePosition { top = 0, left = 1, right = 2, bottom = 3 };

namespace UIButton {

using ActionDictionary = QHash<QString, std::function<void()>>;

// A stretchable rounded picture of `color` as the state's background: a square of side
// max(2 x radius, screen scale) with cap insets of half the side. Without a colour the
// state's background is cleared. Either way the pressed darkening is turned off.
void setBackgroundColor(platform::Button* button, const std::optional<QColor>& color, qreal cornerRadius,
                        unsigned state);

// Normal: the colour; highlighted: the colour a quarter toward black; disabled: "#333333"
// with the title white at 30 %.
void setSolidStyle(platform::Button* button, const std::optional<QColor>& color, qreal cornerRadius);

// Normal: a gradient picture of `colors` for the rectangle's size (the button's current
// size when absent; nothing for an empty size); highlighted: the first colour a quarter
// toward the last, then a quarter toward black; disabled as in setSolidStyle. Without
// colours the normal and highlighted backgrounds are cleared.
void setGradientStyle(platform::Button* button, const std::optional<QList<QColor>>& colors,
                      const std::optional<QRectF>& rect, qreal cornerRadius, QPointF start = {0, 0.5},
                      QPointF end = {1, 0.5});

// Sets the title and image edge insets so that the image sits above, left of, right of or
// below the title, from the image's and the title's current sizes.
void layoutImageTitle(platform::Button* button, ButtonImagePosition position, qreal spacing);

// Stores `action` for the event mask (a second closure for a mask replaces the first).
// For touch-up-inside (64) a click runs the stored closure, once however often closures
// are attached; closures of other masks are stored only.
void custom_button_addWithAction(platform::Button* button, std::function<void()> action, unsigned mask);
// Runs the closure stored for touch-up-inside, if any.
void touchUpInSideBtnActionWithBtn(platform::Button* button);

std::optional<ActionDictionary> actionDic(const platform::Button* button);
void setActionDic(platform::Button* button, const std::optional<ActionDictionary>& dic);

}  // namespace UIButton

// A plain button: `title` in `font`, `color` for the normal and highlighted title. The
// caller owns it.
platform::Button* makeTextButton(const QString& title, const QFont& font, const QColor& color);
