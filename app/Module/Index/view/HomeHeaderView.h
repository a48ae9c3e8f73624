#pragma once
// The first cell of the home feed: a full-width banner of two short muted clips that play one
// after the other without end, with the application's name and the user button over its
// top, and the baby-face and custom face-swap entries along its bottom. The feed attaches
// the actions of the button and the two entries; the header itself only plays the banner,
// pausing it while the application is in the background and going on from there when it
// returns. The loop never stops otherwise: not when the header is scrolled away or covered.

#include <QStringList>

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace platform {
class Button;
class ImageView;
class VideoPlayer;
class VideoPlayerView;
}  // namespace platform

class HomeHeaderView : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  static inline const QString kReuseIdentifier = QStringLiteral("HomeHeaderView");
  // The two entry pictures are this wide together; the room left between the margins
  // separates them.
  static constexpr qreal kEntriesWidth = 342;
  static constexpr qreal kMargin = 20;

  // The header's height on a screen `width` points wide: the banner clips' 1178:1374 aspect.
  static qreal headerHeight(qreal width);
  // Reads the first clip's poster on a worker thread, for a header about to be made to show
  // from its first paint without waiting for it.
  static void readPosterAhead();
  // The room between the two entries on a screen `width` points wide.
  static qreal entrySpacing(qreal width);

  explicit HomeHeaderView(QWidget* parent = nullptr);
  ~HomeHeaderView() override;

  platform::ImageView* ivName() const { return ivName_; }
  platform::Button* btUser() const { return btUser_; }
  // The banner clips in the order they play.
  const QStringList& items() const { return items_; }
  // Made on first use (with the player's view): starts on the first clip, silent, playing.
  platform::VideoPlayer* avPlayer();
  platform::VideoPlayerView* playerLayer();
  // The two entries side by side, made on first use.
  QWidget* stackView();
  platform::ImageView* babyFaceEntryceView();
  platform::ImageView* customEntryceView();

  // Application gone to the background / coming back to the foreground.
  void onBackground();
  void onForeground();
  // The first clip / the last clip played to its end: the other one plays from its start.
  void onPlayEnd();
  void onItem2PlayEnd();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutContent();
  void switchTo(const QString& item);
  static platform::ImageView* makeEntry(const QString& picture, const QString& title, QWidget* parent);

  platform::ImageView* ivName_;
  platform::Button* btUser_;
  QStringList items_;
  std::unique_ptr<platform::VideoPlayer> avPlayer_;
  platform::VideoPlayerView* playerLayer_ = nullptr;
  QWidget* stackView_ = nullptr;
  platform::ImageView* babyFaceEntryceView_ = nullptr;
  platform::ImageView* customEntryceView_ = nullptr;
};
