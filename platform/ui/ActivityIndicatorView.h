#pragma once
// The spinning wheel of a view that waits: spokes that fade around a circle, turning once a
// second while animating. Medium (20 points) or large (37 points), in any colour; hidden
// while stopped unless told otherwise. It turns on the shared scheduler (virtual time in
// tests), and only while it is shown.

#include <QColor>
#include <QWidget>

#include <memory>

namespace platform {

class Timer;

class ActivityIndicatorView : public QWidget {
  Q_OBJECT
 public:
  enum class Style { Medium, Large };
  static constexpr int kSpokes = 12;

  explicit ActivityIndicatorView(Style style = Style::Medium, QWidget* parent = nullptr);
  ~ActivityIndicatorView() override;

  Style style() const { return style_; }
  QColor color() const { return color_; }
  void setColor(const QColor& color);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  // The spoke drawn brightest, 0 to kSpokes - 1.
  int phase() const { return phase_; }
  // The style's side in points.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void updateTimer();
  Style style_;
  QColor color_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  int phase_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform
