/*
 * Shows one template and switches its favourite state. The feed hands a template to setBean(),
 * which keeps a copy for onFavorite() to act on later; both set the heart from isFavorite(), which
 * asks the shared favourites list, so the cell holds no favourite flag of its own.
 */
#include "Module/Index/view/HomeImageItem.h"

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIImageViewExtension.h"
#include "Common/Utils/FavoritesManager.h"
#include "platform/foundation/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

HomeImageItem::HomeImageItem(QWidget* parent)
    : platform::CollectionViewCell(parent),
      iv_(new platform::ImageView(contentView())),
      favoriteButton_(new platform::Button(contentView())) {
  favoriteButton_->setImage(platform::imageNamed(QStringLiteral("favorNormal")), platform::Button::Normal);
  favoriteButton_->setImage(platform::imageNamed(QStringLiteral("favorSelected")), platform::Button::Selected);
  favoriteButton_->setAdjustsImageWhenHighlighted(false);
  favoriteButton_->resize(favoriteButton_->sizeHint());
  UIButton::custom_button_addWithAction(
      favoriteButton_, platform::bound(this, [this] { onFavorite(); }), platform::TouchUpInside);
}

bool HomeImageItem::isFavorite(const std::optional<qint64>& templateId) {
  if (!templateId) return false;
  // A linear search by template id; empty entries in the list are passed over.
  for (const auto& favorite : FavoritesManager::shared().list)
    if (favorite && favorite->templateID == *templateId) return true;
  return false;
}

void HomeImageItem::setBean(const ArtItemBean& bean) {
  bean_ = bean;
  // The target size is the fixed cover side, not the picture view's current size, so a cell can
  // load before it has been laid out.
  UIImageView::loadImage(iv_, bean.cover_url, SizeType::size_1_1, true, kCornerRadius,
                         QSizeF(kCoverSide, kCoverSide));
  favoriteButton_->setSelected(isFavorite(bean.id));
}

void HomeImageItem::onFavorite() {
  if (!bean_ || !bean_->id) return;
  // Copied: the change below makes the feed reload, which may hand this cell another template.
  const ArtItemBean bean = *bean_;
  FavoritesManager& favorites = FavoritesManager::shared();
  if (isFavorite(bean.id))
    favorites.remove(*bean.id);
  else
    favorites.add(*bean.id, bean.cover_url, bean.image_url, bean.categoryID);
  // Checked again because the cell may by now show another template, whose heart must not take
  // this one's state.
  if (bean_ && bean_->id == bean.id) favoriteButton_->setSelected(isFavorite(bean.id));
}

void HomeImageItem::resizeEvent(QResizeEvent* e) {
  platform::CollectionViewCell::resizeEvent(e);
  iv_->setGeometry(rect());
  const QSize button = favoriteButton_->sizeHint();
  favoriteButton_->setGeometry(width() - button.width(), 0, button.width(), button.height());
}
