/*
 * Shows a single title line fixed to the header's lower edge, placed once at construction and
 * again on each resize.
 */
#include "Module/Setting/view/SettingsHeaderReusableView.h"

#include <QLabel>

#include "Common/View/Theme.h"

SettingsHeaderReusableView::SettingsHeaderReusableView(QWidget* parent) : platform::CollectionReusableView(parent) {
  tvTitle_ = Theme::makeLabel(QString(), Theme::font(Theme::kBold, 18), this, Theme::textColor(0.5));
  tvTitle_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tvTitle_->setWordWrap(false);
  layoutTitle();
}

// A recycled header must not show the title of its former section.
void SettingsHeaderReusableView::prepareForReuse() { tvTitle_->clear(); }

void SettingsHeaderReusableView::resizeEvent(QResizeEvent* e) {
  platform::CollectionReusableView::resizeEvent(e);
  layoutTitle();
}

void SettingsHeaderReusableView::layoutTitle() {
  // One line of the font, standing on the bottom margin; as wide as the header allows.
  const int height = tvTitle_->fontMetrics().height();
  const int width = std::max(0, this->width() - kLeading);
  // In a header 60 high, a 22-high line gets its top at 60 - 20 - 22 = 18.
  tvTitle_->setGeometry(kLeading, this->height() - kBottom - height, width, height);
}
