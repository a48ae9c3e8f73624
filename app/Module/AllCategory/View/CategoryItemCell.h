#pragma once
// One template of a category page: its square cover with rounded corners, and the heart in
// the top-right corner that makes it a favourite or takes it out of the favourites.

#include <QString>

#include <optional>

#include "API/ArtItemBean.h"
#include "platform/ui/CollectionViewCell.h"

namespace platform {
class Button;
class ImageView;
}  // namespace platform

class CategoryItemCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  static constexpr qreal kCornerRadius = 21;

  explicit CategoryItemCell(QWidget* parent = nullptr);

  std::optional<QString> url;
  std::optional<ArtItemBean> bean;
  platform::ImageView* iv() const { return iv_; }
  // Made on first use.
  platform::Button* favoriteButton();

  // Shows the template at `side` points square: its cover loads, and the heart tells
  // whether the favourites hold it.
  void configure(const ArtItemBean& template_, qreal side);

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
  platform::Button* favoriteButton_ = nullptr;
};
