#pragma once
// View extensions: gradient borders and backgrounds that replace themselves when set
// again, closure actions on plain views, and adding several subviews at once.

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace UIView {

using ActionDictionary = QHash<QString, std::function<void()>>;

// Object names of the decorations, by which a second call finds and replaces the first.
inline const QString kGradientBorderName = QStringLiteral("setGradientBorder");
inline const QString kGradientBackgroundName = QStringLiteral("setGradientBackground");
// The closure key of the long press.
inline const QString kLongPressEvent = QStringLiteral("zt_longPressEvent");

// A gradient border over the view's content: `colors` from `start` to `end` (unit points),
// stroked `lineWidth` wide along the frame (the view's current bounds when absent) inset
// by the line width, with `cornerRadius`. Replaces an earlier border. The decoration keeps
// its frame: screens set it again at each layout pass.
void setGradientBorder(QWidget* view, const std::optional<QList<QColor>>& colors,
                       const std::optional<QList<qreal>>& locations = std::nullopt,
                       const std::optional<QRectF>& frame = std::nullopt,
                       std::optional<qreal> opacity = std::nullopt, qreal lineWidth = 1, qreal cornerRadius = 0,
                       QPointF start = {0, 0.5}, QPointF end = {1, 0.5});

// A gradient under every child of the view, over the frame (the bounds when absent).
// Replaces an earlier one; without colours it only removes it.
void setGradientBackground(QWidget* view, const std::optional<QList<QColor>>& colors,
                           const std::optional<QList<qreal>>& locations = std::nullopt,
                           const std::optional<QRectF>& frame = std::nullopt,
                           std::optional<qreal> opacity = std::nullopt, qreal cornerRadius = 0,
                           QPointF start = {0, 0.5}, QPointF end = {1, 0.5});

// Stores `action` for the event mask (one closure per mask: a second replaces the first).
// For touch-up-inside (64) the view takes touches and a tap on it runs the stored closure,
// once per tap however often closures are attached. Other masks are stored only.
void ztDIY_view_addWithAction(QWidget* view, std::function<void()> action, unsigned mask);
// Runs the closure stored for touch-up-inside, if any.
void zt_touchUpInSideViewAction(QWidget* view);
// Runs the long-press closure, if any.
void longPress(QWidget* view);

// Copies of the stored dictionaries (none when nothing is stored), and their writers.
std::optional<ActionDictionary> zt_actionViewDic(const QWidget* view);
void setZt_actionViewDic(QWidget* view, const std::optional<ActionDictionary>& dic);
std::optional<ActionDictionary> zt_gestureDic(const QWidget* view);
void setZt_gestureDic(QWidget* view, const std::optional<ActionDictionary>& dic);

// Adds each view in order: to the receiver's box layout when it has one (a stack view),
// else to its direct child named "contentView" when it has one (a cell), else as a child.
// Views not explicitly hidden are shown. Returns the receiver.
QWidget* addSubviews(QWidget* receiver, const QList<QWidget*>& views);

}  // namespace UIView
