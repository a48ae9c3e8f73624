#pragma once
// What the two cards of the tool list share: a dark rounded card with a badge, the tool's
// name and its demo video. The demo is fetched through the video cache and loops for as
// long as the card shows that tool; a card reused for another tool, or released, lets its
// player go. A card is as high as its video, 152 points, with 15 points above and below;
// the name takes what room the badge and the button beside the video leave it.

#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "API/VorlixTool.h"
#include "Common/Extension/EdgeLabel.h"
#include "Common/Utils/VideoCache.h"
#include "platform/ui/CollectionViewCell.h"

class RoundedView;
namespace platform {
class VideoPlayer;
class VideoPlayerView;
}  // namespace platform

// A badge: inset text on a rounded fill.
class BadgeLabel : public EdgeLabel {
  Q_OBJECT
 public:
  explicit BadgeLabel(QWidget* parent = nullptr);
  QColor fillColor() const { return fill_; }
  void setFillColor(const QColor& color);
  qreal cornerRadius() const { return radius_; }
  void setCornerRadius(qreal radius);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor fill_;
  qreal radius_ = 0;
};

// Draws `label`'s text in `color`, also inside a button (which would lend it its own).
void setLabelTextColor(QLabel* label, const QColor& color);

class VorlixCardCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  static constexpr QSize kVideoSize{180, 152};
  static constexpr int kCardInsetX = 20;
  static constexpr int kCardInsetY = 15;
  static constexpr int kCardRadius = 21;

  // How a card asks for a demo video: the shared video cache, unless a test puts in its own.
  using DemoLoader = std::function<void(const QUrl& url, const QObject* context, VideoCache::Completion completion)>;
  static void setDemoLoaderForTesting(DemoLoader loader);

  ~VorlixCardCell() override;

  // The tool shown; none while the card waits for reuse.
  std::optional<VorlixTool> data;
  // The demo's player, the file it plays and the view that draws it inside the video area;
  // all three exist from the demo's arrival until the card is reused or released.
  std::unique_ptr<platform::VideoPlayer> player;
  std::optional<QUrl> playerItem;
  QPointer<platform::VideoPlayerView> playerLayer;

  RoundedView* cardBgView() const { return cardBgView_; }
  RoundedView* videoBgView() const { return videoBgView_; }
  BadgeLabel* hotLabel() const { return hotLabel_; }
  QLabel* titleLabel() const { return titleLabel_; }

  // The cache's answer for the card's demo (any thread): played when it is the file of
  // the tool the card still shows.
  void onVideoCached(const std::optional<QUrl>& localUrl);
  // Plays `file` from its start, looping, in the video area. A demo already playing is let
  // go first: a card plays one demo at a time.
  void playVideo(const QUrl& file);
  // The demo reached its end: from the start again.
  void replayVideo();
  // The application is active again: the demo goes on.
  void applicationDidBecomeActive();

  void prepareForReuse() override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  enum class VideoSide { Leading, Trailing };
  VorlixCardCell(VideoSide side, QWidget* parent);

  // Shows the tool's name and asks for its demo.
  void showTool(const VorlixTool& tool);
  // The card's rectangle in the cell.
  QRect cardRect() const;
  // Where the text column sits in the card: beside the video.
  QRect columnRect(int cardWidth) const;
  // Places the name in the room from `top` to `bottom`: at most two lines, centred in it.
  void placeTitle(int x, int width, int top, int bottom);
  // Places the column's views in the card.
  virtual void layoutColumn(const QRect& card) = 0;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void releasePlayer();

  VideoSide side_;
  RoundedView* cardBgView_ = nullptr;
  RoundedView* videoBgView_ = nullptr;
  BadgeLabel* hotLabel_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QMetaObject::Connection endConnection_;
};
