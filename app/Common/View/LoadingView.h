#pragma once
// The overlay that covers the whole window while a job is created and followed: a dimmed
// backdrop, a looping animation on a dark rounded square and a text that reads "loading"
// and, once the overlay has been up for 8 seconds, "wait_a_moment". The text is set back
// only when the overlay is made, so an overlay that waited once reads "wait_a_moment" from
// the start of later shows. The animation plays only while the overlay is shown.
//
// The user can always leave: an overlay given a close handler shows its close button, and
// Esc, the Back key or the mouse's back button while it is up do the same. The handler
// decides what leaving means (the job screens go back and let their job go).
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

  // Covers the current window (once, however often it is called), takes the keyboard and
  // starts the 8-second text timer afresh.
  void show();
  // Takes the overlay down and cancels the timer.
  void hide();
  bool isShowing() const { return isShowing_; }

  void showLoading() override { show(); }
  void hideLoading() override { hide(); }

  // The close button's action: calls the close handler while the overlay's owner lives;
  // the overlay itself stays until the handler takes it down.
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
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void cancelTimer();
  void layoutContent();

  std::shared_ptr<const QList<QImage>> frames_;
  std::shared_ptr<platform::Timer> timer_;
  bool isShowing_ = false;
  bool ownerGone_ = false;  // the widget it was made in has been destroyed
  QPointer<QWidget> home_;
  QPointer<QWidget> window_;
  platform::ImageView* bgView_;
  platform::ImageView* animationView_;
  QLabel* label_;
  platform::Button* closeButton_;
};
