#pragma once
// The welcome page of the first-run guide: the welcome clip, then the overlay faded in over
// it. The page keeps the user for a minimum of active time; then, as the remote setting
// "first_splash" says, it reveals the overlay's continue button at once, or first plays
// the loading animation for the rest of the splash time and shows a ready app-open
// advertisement.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class BtnListner;
class FaceSwapGuideUIView;
namespace platform {
class Timer;
class VideoPlayer;
class VideoPlayerView;
}  // namespace platform

class Guide1View : public QWidget {
  Q_OBJECT
 public:
  static constexpr double MIN_TIME = 8;

  explicit Guide1View(QWidget* parent = nullptr);
  ~Guide1View() override;

  // Starts reading the welcome clip's poster while the launch puts the page together: the
  // page's first picture shows it.
  static void prefetchPoster();

  // The welcome clip's source; none when the clip is missing.
  std::optional<QString> playerItem;
  // The welcome clip's player; null when the clip is missing.
  platform::VideoPlayer* avPlayer() const { return avPlayer_.get(); }
  BtnListner* mListener = nullptr;
  bool isRequestAdComplete = false;
  std::shared_ptr<platform::Timer> mTimer;
  double timerTime = 0;
  bool isPause = false;
  bool hasReachMinTime = false;
  bool textAnimPlaying = false;
  FaceSwapGuideUIView* originGuideView = nullptr;
  QPointer<platform::VideoPlayerView> mPlayerLayer;

  void timerUpdate();
  void playerDidFinishPlaying();
  void onReachMinTime();
  void animateProgress(double seconds);
  void onProgressEnd();
  void showContinueButton(double delaySeconds);
  void stop();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<platform::VideoPlayer> avPlayer_;
  QMetaObject::Connection endObserver_;
};

// A Double as the event log has always written it: the shortest text that reads back as
// the same value, with ".0" on whole numbers ("8.099999999999987", "8.0").
QString doubleDescription(double value);
