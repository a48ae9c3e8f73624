#pragma once
// The overlay that covers the whole window while a job is created and followed: a dimmed
// backdrop, a looping animation on a dark rounded square and a text that reads "loading"
// and, once the overlay has been up for 8 seconds, "wait_a_moment". The text is set back
// only when the overlay is made, so an overlay that waited once reads "wait_a_moment" from
// the start of later shows. The close button is never shown. The animation plays only while
// the overlay is shown.
//
// Shown on the current window; hidden, it goes back under the widget it was made in (or
// none). When that widget goes while the overlay is up, the overlay goes too. Main thread.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "Common/View/Loadingable.h"

class QLabel;
namespace platform {
class Button;
class ImageView;
class Timer;
}  // namespace platform

class LoadingView : public QWidget, public Loadingable {
  Q_OBJECT
 public:
  static constexpr qint64 kSlowAfterMs = 8000;
  static constexpr int kFrames = 73;

  explicit LoadingView(QWidget* parent = nullptr);
  ~LoadingView() override;

  std::function<void()> closeHandler;

  // Covers the current window (once, however often it is called) and starts the 8-second
  // text timer afresh.
  void show();
  // Takes the overlay down and cancels the timer.
  void hide();
  bool isShowing() const { return isShowing_; }

  void showLoading() override { show(); }
  void hideLoading() override { hide(); }

  // The close button's action: calls the close handler; the overlay stays.
  void onClose();

  platform::ImageView* animationView() const { return animationView_; }
  platform::ImageView* bgView() const { return bgView_; }
  QLabel* label() const { return label_; }
  platform::Button* closeButton() const { return closeButton_; }
  bool hasPendingTimer() const;

  // The frames of the animation, in order; made again only when no overlay holds them.
  static std::shared_ptr<const QList<QImage>> animationFrames();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void cancelTimer();
  void layoutContent();

  std::shared_ptr<const QList<QImage>> frames_;
  std::shared_ptr<platform::Timer> timer_;
  bool isShowing_ = false;
  QPointer<QWidget> home_;
  QPointer<QWidget> window_;
  platform::ImageView* bgView_;
  platform::ImageView* animationView_;
  QLabel* label_;
  platform::Button* closeButton_;
};
