/*
 * Builds and lays out the profile card and keeps the occupation in the user defaults. The
 * constructor fills the gender label and the occupation field from stored values; after that the
 * cell, as the field's delegate, checks each proposed edit against the length limit and saves the
 * text on Return and when editing ends. Positions are worked out in resizeEvent() from the top
 * down, each box from the one above it.
 */
#include "Module/Setting/view/SettingHeadCell.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "Common/Extension/RoundedView.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Setting/Gender.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr int kBoxHeight = 48;
constexpr int kBoxInset = 14;

void paintRounded(QWidget* w, const QColor& color, qreal radius) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(w->rect()), radius, radius);
  p.fillPath(path, color);
}

platform::ImageView* makeIcon(const QString& name, QWidget* parent) {
  auto* view = new platform::ImageView(platform::imageNamed(name), parent);
  view->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
  // The size in logical units is the pixel size divided by the image's pixel ratio: 48 pixels at
  // ratio 2 give a view 24 wide.
  const QSizeF size = view->image().deviceIndependentSize();
  view->resize(size.toSize());
  // Taps on an icon fall through to the box or field beneath it.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

QColor faintText() { return Theme::textColor(0.5); }

}  // namespace

PaddedTextField::PaddedTextField(QWidget* parent) : platform::TextField(parent) {
  // The right margin of 40 leaves room for the edit icon, which sits 15 from the edge: an icon up
  // to 25 wide stays clear of the text.
  setTextMargins(padding_);
  setFrame(false);
}

SettingHeadCell::SettingHeadCell(QWidget* parent) : platform::CollectionViewCell(parent) {
  ivAvatar_ = makeIcon(QStringLiteral("setting_avatar"), this);
  ivStar_ = makeIcon(QStringLiteral("setting_star"), this);
  tvAccount_ = Theme::makeLabel(localized(QStringLiteral("account")), Theme::font(Theme::kBold, 20), this,
                                Theme::textColor(0.2));
  tvAccount_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tvAccount_->setWordWrap(false);

  // A radius of half the height, 24 of 48, makes the ends full semicircles.
  vGender_ = new RoundedView(Theme::background(), kBoxHeight / 2.0, this);
  tvGender_ = Theme::makeLabel(genderLabel(storedGender()), Theme::font(Theme::kBold, 16), vGender_, faintText());
  tvGender_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tvGender_->setWordWrap(false);
  genderMark_ = makeIcon(QStringLiteral("setting_t"), vGender_);

  etOccupation_ = new PaddedTextField(this);
  etOccupation_->setFont(Theme::font(Theme::kBold, 16));
  QPalette p = etOccupation_->palette();
  p.setColor(QPalette::Base, Theme::background());
  p.setColor(QPalette::Text, faintText());
  p.setColor(QPalette::PlaceholderText, faintText());
  p.setColor(QPalette::Highlight, Theme::accentColor(0.4));
  etOccupation_->setPalette(p);
  // A style sheet rounds the box; it then paints the background and text itself.
  etOccupation_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: %3px; }")
                                   .arg(Theme::cssColor(Theme::background()), Theme::cssColor(faintText()))
                                   .arg(kBoxHeight / 2));
  etOccupation_->setPlaceholderText(localized(QStringLiteral("occupation")));
  etOccupation_->setText(UtilsStore::getString(kOccupationKey, QString()));
  etOccupation_->setDelegate(this);
  editMark_ = makeIcon(QStringLiteral("setting_edit"), etOccupation_);
}

bool SettingHeadCell::shouldChangeCharactersIn(platform::TextField* field, platform::TextRange range,
                                               const QString& replacement) {
  // The limit applies to the text as it would become, not to the replacement alone. With 19
  // characters, replacing 3 of them by 4 gives 20 and passes; replacing them by 5 gives 21, and
  // the whole edit is refused.
  const QString result = platform::replacingCharacters(field->text(), range, replacement);
  return platform::graphemeCount(result) <= kOccupationLimit;
}

bool SettingHeadCell::textFieldShouldReturn(platform::TextField* field) {
  field->resignFirstResponder();
  // The text is saved here as well as in textFieldDidEndEditing(); writing the same value twice
  // changes nothing, and only the other method logs.
  storeOccupation(field->text());
  return false;
}

void SettingHeadCell::textFieldDidEndEditing(platform::TextField* field) {
  const QString text = field->text();
  storeOccupation(text);
  FeatureLog::log(FeatureEvent::settings_occupation, FeatureAction::input, {{kOccupationKey, text}});
}

// Both ways of finishing an edit write through here, so they share one key and one flush. An empty
// text is stored as it is.
void SettingHeadCell::storeOccupation(const QString& text) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.set(kOccupationKey, text);
  defaults.synchronize();
}

void SettingHeadCell::paintEvent(QPaintEvent*) { paintRounded(this, Theme::fillColor(0.1), 21); }

void SettingHeadCell::resizeEvent(QResizeEvent* e) {
  platform::CollectionViewCell::resizeEvent(e);
  const int w = width();
  // The avatar must be placed first, since the title and the gender box take their positions from
  // it. With an avatar 60 high, the gender box starts at 20 + 60 + 25 = 105 and the occupation
  // field at 105 + 48 + 10 = 163.
  ivAvatar_->move(20, 20);
  ivStar_->move(w - 10 - ivStar_->width(), 10);
  const int accountHeight = tvAccount_->sizeHint().height();
  // right() is the last column inside the avatar, hence the + 1. An avatar 60 wide puts the title
  // at 79 + 1 + 15 = 95, and in a cell 335 wide the title gets 220, ending 20 short of the edge.
  tvAccount_->setGeometry(ivAvatar_->geometry().right() + 1 + 15,
                          ivAvatar_->y() + (ivAvatar_->height() - accountHeight) / 2,
                          std::max(0, w - ivAvatar_->geometry().right() - 1 - 15 - 20), accountHeight);
  vGender_->setGeometry(kBoxInset, ivAvatar_->geometry().bottom() + 1 + 25, std::max(0, w - 2 * kBoxInset), kBoxHeight);
  // The icon and the label are children of the gender box, so these coordinates are relative to
  // the box. The icon goes first because the label ends 8 before it.
  genderMark_->move(vGender_->width() - 15 - genderMark_->width(), (kBoxHeight - genderMark_->height()) / 2);
  tvGender_->setGeometry(16, 0, std::max(0, genderMark_->x() - 16 - 8), kBoxHeight);
  etOccupation_->setGeometry(kBoxInset, vGender_->geometry().bottom() + 1 + 10, std::max(0, w - 2 * kBoxInset),
                             kBoxHeight);
  editMark_->move(etOccupation_->width() - 15 - editMark_->width(), (kBoxHeight - editMark_->height()) / 2);
}
