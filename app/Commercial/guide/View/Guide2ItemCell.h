#pragma once
// One page of the guide carousel: a muted clip across the top, fading into black, with a
// title whose key phrase is in the accent colour and a subtitle below it.

#include <functional>
#include <memory>

#include "platform/ui/CollectionViewCell.h"

class QLabel;
namespace platform {
class AttributedString;
class VideoPlayer;
class VideoPlayerView;
}  // namespace platform

class Guide2ItemCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit Guide2ItemCell(QWidget* parent = nullptr);
  ~Guide2ItemCell() override;

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subtitleLabel() const { return subtitleLabel_; }
  platform::VideoPlayer* avPlayer() const { return avPlayer_.get(); }
  platform::VideoPlayerView* playerLayer() const { return playerLayer_; }
  QWidget* maskLayer() const { return maskLayer_; }
  // Runs when the page's clip has played to its end.
  std::function<void()> endBlock = [] {};

  // Shows page `page` (0, 1 or 2): its title, subtitle and clip, which starts playing.
  void configure(int page);
  void onPlayEnd();
  int page() const { return page_; }

  // The title of a page: `title` in white with the first occurrence of `key`, in any case,
  // in the accent colour; all white when `key` does not occur.
  static platform::AttributedString highlightedTitle(const QString& title, const QString& key);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  QLabel* titleLabel_ = nullptr;
  QLabel* subtitleLabel_ = nullptr;
  std::unique_ptr<platform::VideoPlayer> avPlayer_;
  platform::VideoPlayerView* playerLayer_ = nullptr;
  QWidget* maskLayer_ = nullptr;
  int page_ = -1;
};
