/*
 * Builds the picture-over-caption column once, in the constructor, after which the layout alone
 * keeps both centred and mouse events pass through to whatever lies below.
 */
#include "Module/History/View/EmptyView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

EmptyView::EmptyView(QWidget* parent)
    : QWidget(parent),
      stackView_(new QVBoxLayout(this)),
      emptyImageView_(new platform::ImageView(platform::imageNamed(QStringLiteral("NoContent")))),
      titleLabel_(Theme::makeLabel(localized(QStringLiteral("no_content")), Theme::font(Theme::kBold, 18), nullptr,
                                   Theme::textColor(0.22))) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  stackView_->setContentsMargins(0, 0, 0, 0);
  stackView_->setSpacing(5);
  stackView_->addWidget(emptyImageView_, 0, Qt::AlignHCenter);
  stackView_->addWidget(titleLabel_, 0, Qt::AlignHCenter);
  titleLabel_->setWordWrap(false);
  // Pins the picture to its own size hint, so the column can neither stretch nor squeeze it.
  emptyImageView_->setFixedSize(emptyImageView_->sizeHint());
}
