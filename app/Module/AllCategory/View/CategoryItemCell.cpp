/*
 * Fills a grid cell with a template's cover and heart, and turns a tap on the heart into a change
 * of the shared favourites. configure() keeps the template and paints both parts; onFavorite()
 * later works from that kept template, changes the list in FavoritesManager and paints the heart
 * again. Both paths read the heart's state back from the list, so the cell holds no copy of it.
 */
#include "Module/AllCategory/View/CategoryItemCell.h"

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIImageViewExtension.h"
#include "Common/Utils/FavoritesManager.h"
#include "platform/foundation/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

CategoryItemCell::CategoryItemCell(QWidget* parent)
    : platform::CollectionViewCell(parent), iv_(new platform::ImageView(contentView())) {
  favoriteButton();
}

platform::Button* CategoryItemCell::favoriteButton() {
  if (!favoriteButton_) {
    favoriteButton_ = new platform::Button(contentView());
    favoriteButton_->setImage(platform::imageNamed(QStringLiteral("favorNormal")), platform::Button::Normal);
    favoriteButton_->setImage(platform::imageNamed(QStringLiteral("favorSelected")), platform::Button::Selected);
    favoriteButton_->setAdjustsImageWhenHighlighted(false);
    favoriteButton_->resize(favoriteButton_->sizeHint());
    UIButton::custom_button_addWithAction(
        favoriteButton_, platform::bound(this, [this] { onFavorite(); }), platform::TouchUpInside);
  }
  return favoriteButton_;
}

bool CategoryItemCell::isFavorite(const std::optional<qint64>& templateId) {
  if (!templateId) return false;
  // A linear search that steps over empty entries in the list.
  for (const auto& favorite : FavoritesManager::shared().list)
    if (favorite && favorite->templateID == *templateId) return true;
  return false;
}

void CategoryItemCell::configure(const ArtItemBean& template_, qreal side) {
  url = template_.cover_url;
  // The size comes from the caller, so the load does not wait for the cell to be laid out.
  UIImageView::loadImage(iv_, url, SizeType::size_1_1, true, kCornerRadius, QSizeF(side, side));
  bean = template_;
  favoriteButton()->setSelected(isFavorite(template_.id));
}

void CategoryItemCell::onFavorite() {
  if (!bean || !bean->id) return;
  // Copied: the change reloads the pager, which may hand this cell another template or let
  // it go.
  const ArtItemBean shown = *bean;
  // Compares ids because the cell may show another template by the time this runs, and that one's
  // heart must keep its own state.
  auto showChoice = platform::bound(this, [this, shown] {
    if (bean && bean->id == shown.id) favoriteButton()->setSelected(isFavorite(shown.id));
  });
  FavoritesManager& favorites = FavoritesManager::shared();
  if (isFavorite(shown.id))
    favorites.remove(*shown.id);
  else
    favorites.add(*shown.id, shown.cover_url, shown.image_url, shown.categoryID);
  showChoice();
}

void CategoryItemCell::resizeEvent(QResizeEvent* e) {
  platform::CollectionViewCell::resizeEvent(e);
  iv_->setGeometry(rect());
  const QSize button = favoriteButton()->sizeHint();
  favoriteButton()->setGeometry(width() - button.width(), 0, button.width(), button.height());
  // Keeps the heart above the cover, which fills the whole cell.
  favoriteButton()->raise();
}
