#pragma once
// The overlay of the welcome page: a muted demonstration clip fading into black, the
// two-colour title, the continue button, the terms text with its two links, and the loading
// animation the welcome page plays while it waits. It reports the continue action once:
// "manual" for a tap on the button, "auto" five seconds after its clip first played through.

#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
namespace platform {
class Button;
class Timer;
class VectorAnimationView;
class VideoPlayer;
class VideoPlayerView;
}  // namespace platform

class FaceSwapGuideUIView : public QWidget {
  Q_OBJECT
 public:
  explicit FaceSwapGuideUIView(QWidget* parent = nullptr);
  ~FaceSwapGuideUIView() override;

  platform::VideoPlayer* avPlayer() const { return avPlayer_.get(); }
  platform::VideoPlayerView* playerLayer() const { return playerLayer_; }
  QWidget* mMaskView() const { return maskView_; }
  QLabel* termsLabel() const { return termsLabel_; }
  QLabel* titleLabel() const { return titleLabel_; }
  platform::Button* button() const { return button_; }
  platform::VectorAnimationView* loadingAnimationView() const { return loading_; }

  std::shared_ptr<platform::Timer> countTimer;
  std::function<void(const QString& type)> continueHandler;

  void onPlayEnd();
  void onContinue();
  // A tap on the terms text at `point` (the label's coordinates).
  void handleTapOnLabel(const QPointF& point);

  // Where the two links lie in the terms text: [start, end) character ranges.
  std::pair<qsizetype, qsizetype> termsLinkRange() const { return termsRange_; }
  std::pair<qsizetype, qsizetype> privacyLinkRange() const { return privacyRange_; }

  // The continue button's look, shared with the carousel's: the theme gradient with a
  // light rim, rounded, the localised "continue" in black.
  static void styleContinueButton(platform::Button* button);
  // Starts reading the loading animation ahead of the first overlay.
  static void prefetchAnimation();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Texts, links and the button's look.
  void dress();
  void layoutParts();

  bool dressed_ = false;
  std::unique_ptr<platform::VideoPlayer> avPlayer_;
  platform::VideoPlayerView* playerLayer_ = nullptr;
  QWidget* maskView_ = nullptr;
  QLabel* termsLabel_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  platform::Button* button_ = nullptr;
  platform::VectorAnimationView* loading_ = nullptr;
  std::pair<qsizetype, qsizetype> termsRange_{0, 0};
  std::pair<qsizetype, qsizetype> privacyRange_{0, 0};
};
