/*
 * Lets the user choose an age on a scrolling ruler or with minus and plus buttons. The ruler
 * leads: a button only scrolls it, the ruler then calls rulerValueChanged(), and that method alone
 * changes the age, the number shown and which buttons are enabled. Ages and ruler positions
 * convert by (age - 5) / 5, so positions run from 0 to 20. Child positions are set in
 * resizeEvent(), and the number is centred again whenever its text changes.
 */
#include "Module/Vorlix/AgePickerView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Common/Extension/RoundedView.h"
#include "Common/View/Theme.h"
#include "Core/UtilsStore.h"
#include "platform/ui/ImageAssets.h"

namespace {

// The limits are doubles so that the position formulas divide without truncating to whole steps.
constexpr double kMinAge = 5;
constexpr double kMaxAge = 105;
constexpr int kAgeStep = 5;
constexpr qreal kRulerTop = 28;
constexpr qreal kRulerHeight = 49;
constexpr QSize kEndLine(1, 30);
constexpr QSize kCountSize(233, 48);

QLabel* makeCaption(const QString& text, QWidget* parent) {
  QLabel* label = Theme::makeLabel(text, Theme::font(Theme::kMedium, 14), parent, Theme::textColor(0.5));
  label->setWordWrap(false);
  // Sized to its text once, so resizeEvent() only has to move the caption.
  label->adjustSize();
  return label;
}

// Both images are set up front, so updateButtons() changes the look merely by enabling or
// disabling. The size is fixed here because resizeEvent() reads it to place the button.
platform::Button* makeStepButton(const QString& normal, const QString& disabled, QWidget* parent) {
  auto* button = new platform::Button(parent);
  button->setImage(platform::imageNamed(normal), platform::Button::Normal);
  button->setImage(platform::imageNamed(disabled), platform::Button::Disabled);
  button->resize(button->sizeHint());
  return button;
}

}  // namespace

AgePickerView::AgePickerView(QWidget* parent) : QWidget(parent) {
  rulerView_ = new YQScrollRulerViewH(Theme::textColor(1), Theme::themeGreen(), 2, kAgeStep, QString(), QString(),
                                      QRectF(0, kRulerTop, UtilsStore::screenWidth() - 94, kRulerHeight), kMinAge,
                                      kMaxAge, 12, 10000, Theme::rulerEndMarkColor(), false, this);
  // Set before the scroll at the end of the constructor, so the report of the starting age is
  // heard.
  rulerView_->setDelegate(this);

  leftLineView_ = new RoundedView(Theme::textColor(0.5), 0, this);
  rightLineView_ = new RoundedView(Theme::textColor(0.5), 0, this);
  minLabel_ = makeCaption(QStringLiteral("5"), this);
  // The caption says 100 although the scale runs on to 105.
  maxLabel_ = makeCaption(QStringLiteral("100"), this);

  countBgView_ = new RoundedView(Theme::background(), 12, this);
  countBgView_->setObjectName(QStringLiteral("countBgView"));
  // Both buttons and the number are children of the pill, so their positions are relative to it
  // and not to the panel.
  addButton_ = makeStepButton(QStringLiteral("ageAddEnable"), QStringLiteral("addAge"), countBgView_);
  subButton_ = makeStepButton(QStringLiteral("ageSubEnable"), QStringLiteral("subtration"), countBgView_);
  // The label follows the age from the start, before the ruler's first report.
  ageLabel_ = Theme::makeLabel(QString::number(currentAge_), Theme::font(Theme::kRegular, 24), countBgView_,
                               Theme::textColor(0.5));
  ageLabel_->setWordWrap(false);
  connect(subButton_, &QAbstractButton::clicked, this, [this] { onSubtration(); });
  connect(addButton_, &QAbstractButton::clicked, this, [this] { onAdd(); });
  updateButtons();

  resize(int(UtilsStore::screenWidth() - 60), kPreferredHeight);

  // The strip has its frame from the start: lay it out, then move it to the position of
  // the age (an offset set before the strip knows its content would report nothing).
  rulerView_->lazyCollectionView()->layoutIfNeeded();
  // The starting age of 65 gives position (65 - 5) / 5 = 12.
  rulerView_->scrollTo((currentAge_ - kMinAge) / kAgeStep, true);
}

QWidget* AgePickerView::countBgView() const { return countBgView_; }

void AgePickerView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // QRect's integer centre lies half a unit above the true middle for an odd height. A ruler from
  // 28 with height 49 gives 52, and adding 0.5 makes 52.5; the end line, 30 high, then starts at
  // 37.5, rounded to 38.
  const qreal rulerMid = rulerView_->geometry().center().y() + 0.5;
  const int lineTop = qRound(rulerMid - kEndLine.height() / 2.0);
  leftLineView_->setGeometry(QRect(QPoint(17, lineTop), kEndLine));
  rightLineView_->setGeometry(QRect(QPoint(width() - 17 - kEndLine.width(), lineTop), kEndLine));
  minLabel_->move(leftLineView_->x(), lineTop - 6 - minLabel_->height());
  // QRect::right() is one less than the real edge, hence the + 1 that aligns the caption's right
  // side with the line's.
  maxLabel_->move(rightLineView_->geometry().right() + 1 - maxLabel_->width(), lineTop - 6 - maxLabel_->height());

  // The pill starts at 28 + 49 + 10 = 87 and ends at 135, which leaves 18 below it at the
  // preferred height of 153.
  const int countTop = int(kRulerTop + kRulerHeight + 10);
  countBgView_->setGeometry(QRect(QPoint((width() - kCountSize.width()) / 2, countTop), kCountSize));
  subButton_->move(4, (kCountSize.height() - subButton_->height()) / 2);
  addButton_->move(kCountSize.width() - 4 - addButton_->width(), (kCountSize.height() - addButton_->height()) / 2);
  placeAgeLabel();
}

void AgePickerView::placeAgeLabel() {
  // Resized first, since "5", "65" and "105" differ in width and the centring uses the new size.
  ageLabel_->adjustSize();
  ageLabel_->move((countBgView_->width() - ageLabel_->width()) / 2,
                  (countBgView_->height() - ageLabel_->height()) / 2);
}

void AgePickerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::textColor(0.1));
  p.drawRoundedRect(QRectF(rect()), 21, 21);
}

void AgePickerView::rulerValueChanged(double value) {
  const double v = std::clamp(value, kMinAge, kMaxAge);
  currentAge_ = int(std::trunc(v));
  ageLabel_->setText(QString::number(currentAge_));
  placeAgeLabel();
  updateButtons();
}

// Comparing with the exact limits is enough because rulerValueChanged() never stores an age beyond
// them.
void AgePickerView::updateButtons() {
  subButton_->setEnabled(currentAge_ != int(kMinAge));
  addButton_->setEnabled(currentAge_ != int(kMaxAge));
}

// From 65 the target is (65 - 5 - 5) / 5 = 11. At 5 the first test stops the step; an age of 7
// would give -0.6, which the index test drops. The age itself changes only when the ruler reports
// back.
void AgePickerView::onSubtration() {
  if (currentAge_ < 6) return;
  const double index = (currentAge_ - kAgeStep - kMinAge) / kAgeStep;
  if (index >= 0) rulerView_->scrollTo(index, true);
}

// From 100 the target is position 20, the last one; at 105 the step is refused.
void AgePickerView::onAdd() {
  if (currentAge_ > 104) return;
  rulerView_->scrollTo((currentAge_ + kAgeStep - kMinAge) / kAgeStep, true);
}
