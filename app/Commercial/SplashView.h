#pragma once
// The launch picture with the logo animation over it, shared by the splash screen and the
// warm-start ad screen, and the hidden progress bar whose value is their clock: the bar is
// never shown, it only counts the wait towards its end.

#include <QWidget>

#include <functional>
#include <memory>

namespace platform {
class ImageView;
class VectorAnimationView;
class Timer;
}  // namespace platform

class SplashView : public QWidget {
  Q_OBJECT
 public:
  // The clock's bar: a value from 0 to 1 that clamps what it is given, with the look it
  // would have if it were ever shown (it never is).
  class ProgressView {
   public:
    float progress() const { return progress_; }
    void setProgress(float value) { progress_ = value < 0 ? 0 : (value > 1 ? 1 : value); }
    bool isHidden() const { return true; }
    qreal cornerRadius() const { return 4; }
    bool clipsToBounds() const { return true; }

   private:
    float progress_ = 0;
  };

  explicit SplashView(QWidget* parent = nullptr);
  ~SplashView() override;

  // Starts drawing the launch picture and the logo's first frame ahead of the first splash
  // view.
  static void prefetchLaunchPictures();

  // Both created on first use.
  ProgressView* progressView();
  platform::VectorAnimationView* logoAnimationView();
  // Its picture is set when the view is first painted.
  platform::ImageView* launchImageView() const { return launchImage_; }

  // Runs the bar from where it stands to its end within `duration` seconds, then calls
  // `completion` once. A new call replaces the running one and its completion. From another
  // thread the start is handed to the main thread.
  void startProgress(float duration, std::function<void()> completion);

  // The running (or last) clock; empty before the first start. It stays once it has run out.
  std::shared_ptr<platform::Timer> mTimer;
  float step = 0.001f;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void start(float duration, std::function<void()> completion);

  std::unique_ptr<ProgressView> progressView_;
  platform::ImageView* launchImage_ = nullptr;
  bool launchPictureTaken_ = false;
  platform::VectorAnimationView* logo_ = nullptr;
};
