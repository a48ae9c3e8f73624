#pragma once
// One template of a feed row: its cover, cropped square with rounded corners, and the heart
// in the top-right corner that makes it a favourite or takes it out of the favourites.

#include <optional>

#include "API/ArtItemBean.h"
#include "platform/ui/CollectionViewCell.h"

namespace platform {
class Button;
class ImageView;
}  // namespace platform

class HomeImageItem : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  static constexpr qreal kCoverSide = 124;
  static constexpr qreal kCornerRadius = 21;

  explicit HomeImageItem(QWidget* parent = nullptr);

  platform::ImageView* iv() const { return iv_; }
  platform::Button* favoriteButton() const { return favoriteButton_; }
  const std::optional<ArtItemBean>& bean() const { return bean_; }

  // Shows the template: its cover loads, and the heart tells whether it is a favourite.
  void setBean(const ArtItemBean& bean);

  // The heart's action. It goes by the favourites as they are, not by how the heart looks
  // (a heart drawn before the last change may be stale): a favourite is taken out, anything
  // else is added; then the heart shows the outcome. A template without an id does nothing.
  void onFavorite();

  // Whether the favourites hold the template (one without an id never is).
  static bool isFavorite(const std::optional<qint64>& templateId);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  platform::ImageView* iv_;
  platform::Button* favoriteButton_;
  std::optional<ArtItemBean> bean_;
};
