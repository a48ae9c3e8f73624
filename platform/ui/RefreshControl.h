#pragma once
// Pull to refresh for a scroll view (ScrollView::setRefreshControl). With one set, the
// content can be pulled down past its top, also when it is too short to scroll, moving half
// as far as the pointer. Let go at least kTriggerDistance past the top and the control starts
// refreshing: it spins, says so once (valueChanged), and the content rests kHeight lower,
// below it, until endRefreshing lets it slide back. A pull while refreshing starts nothing.
//
// The control lies just above the content's top as the user sees it at rest (its frame, in
// content coordinates, is given by the scroll view at each layout through setFrame, which a
// subclass may adjust); it shows only while pulled or refreshing, and takes no touches.

#include <QRectF>
#include <QWidget>

namespace platform {

class ActivityIndicatorView;
class ScrollView;

class RefreshControl : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kHeight = 60;
  static constexpr qreal kTriggerDistance = 80;
  // A dark interface style draws a light spinner, for dark content behind it.
  enum class InterfaceStyle { Light, Dark };

  explicit RefreshControl(QWidget* parent = nullptr);

  bool isRefreshing() const { return refreshing_; }
  // Spins and makes room as after a pull, without valueChanged (the caller already knows).
  void beginRefreshing();
  // Stops; the room above the content goes, sliding the content back if it showed it.
  // Nothing when not refreshing.
  void endRefreshing();

  InterfaceStyle overrideUserInterfaceStyle() const { return style_; }
  void setOverrideUserInterfaceStyle(InterfaceStyle style);

  // The frame in the scroll view's content coordinates. The scroll view calls setFrame at
  // each layout with the place above the content's resting top.
  virtual void setFrame(const QRectF& frame);
  QRectF frame() const { return frame_; }

  ScrollView* scrollView() const;
  // How far the content is pulled past its resting top now, in points (0 when not).
  qreal pullDistance() const { return pull_; }
  ActivityIndicatorView* indicator() const { return indicator_; }

 signals:
  // The user pulled far enough and let go: refresh now, then call endRefreshing.
  void valueChanged();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend class ScrollView;
  // From the scroll view.
  void setPullDistance(qreal distance);
  void setRefreshing(bool refreshing);
  void updateLook();

  ActivityIndicatorView* indicator_;
  QRectF frame_;
  qreal pull_ = 0;
  bool refreshing_ = false;
  InterfaceStyle style_ = InterfaceStyle::Light;
};

}  // namespace platform
