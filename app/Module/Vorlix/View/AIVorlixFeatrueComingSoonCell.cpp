/*
 * Shows a tool that cannot be opened yet, with a control to vote for it or take the vote back.
 * configure() brings in the stored vote; after that each tap calls speedHandler and flips isSpeed,
 * and applySpeedLook() turns that flag into visible views. A new vote also plays an animation,
 * during which the control takes no taps. Reuse drops the handler and stops a running animation.
 */
#include "Module/Vorlix/View/AIVorlixFeatrueComingSoonCell.h"

#include <QPainter>
#include <QPainterPath>

#include "Common/Extension/RoundedView.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/Vorlix/View/OutlineButton.h"
#include "platform/foundation/Bound.h"
#include "platform/media/VectorAnimationView.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr int kMargin = 20;
constexpr QSize kControlSize(132, 32);
constexpr int kControlRadius = 16;
// A fixed share of the bar, not derived from a number of votes.
constexpr qreal kProgress = 0.6;
}  // namespace

// ---- progress bar ----------------------------------------------------------------------

SpeedProgressView::SpeedProgressView(QWidget* parent) : QWidget(parent) {
  // The bar lies on top of the vote button, so it has to let clicks through to it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpeedProgressView::setProgress(qreal progress) {
  // Clamped so that the painted bar cannot run past the widget or get a negative width.
  progress_ = std::clamp<qreal>(progress, 0, 1);
  update();
}

void SpeedProgressView::setClipRadius(qreal radius) {
  radius_ = radius;
  update();
}

void SpeedProgressView::paintEvent(QPaintEvent*) {
  // At 117 wide and a progress of 0.6 the bar is 70.2 wide. A progress of 0 leaves an empty
  // rectangle and nothing is painted.
  const QRectF bar(0, 0, width() * progress_, height());
  if (bar.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The control clips its contents to its rounded outline, which starts where the bar does.
  QPainterPath clip;
  // The radius is limited to half the height: 16 fits a height of 32 exactly, while a height of 20
  // would reduce it to 10.
  const qreal r = std::min({radius_, height() / 2.0});
  // The outline spans the parent's width, not the bar's. The fill is therefore rounded on the
  // left, where it meets the button's edge, and straight where the progress ends.
  clip.addRoundedRect(QRectF(0, 0, parentWidget() ? parentWidget()->width() : width(), height()), r, r);
  QPainterPath fill;
  fill.addRect(bar);
  QColor color = Theme::themeGreen();
  color.setAlphaF(0.3f);
  p.fillPath(fill.intersected(clip), color);
}

// ---- card ------------------------------------------------------------------------------

AIVorlixFeatrueComingSoonCell::AIVorlixFeatrueComingSoonCell(QWidget* parent)
    : VorlixCardCell(VideoSide::Leading, parent) {
  hotLabel()->setInsets(2, 8, 2, 8);
  hotLabel()->setFont(Theme::font(Theme::kMedium, 12));
  setLabelTextColor(hotLabel(), Theme::themeGreen());
  hotLabel()->setFillColor(Theme::background());
  hotLabel()->setCornerRadius(9);
  hotLabel()->setText(localized(QStringLiteral("coming_soon")));

  titleLabel()->setFont(Theme::font(Theme::kBold, 20));
  setLabelTextColor(titleLabel(), Theme::textColor());
  titleLabel()->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);

  speedUpButton_ = new OutlineButton(cardBgView());
  speedUpButton_->setObjectName(QStringLiteral("speedUpButton"));
  speedUpButton_->setCornerRadius(kControlRadius);
  speedUpButton_->setBorder(Theme::textColor(), 1);
  speedUpButton_->setFocusPolicy(Qt::NoFocus);
  connect(speedUpButton_, &QAbstractButton::clicked, this, &AIVorlixFeatrueComingSoonCell::onSpeed);

  // Created before the label and the icon so that both are stacked above the fill.
  progressView_ = new SpeedProgressView(speedUpButton_);
  progressView_->setObjectName(QStringLiteral("progressView"));
  progressView_->setProgress(kProgress);
  progressView_->setClipRadius(kControlRadius);

  speedLabel_ = new QLabel(speedUpButton_);
  speedLabel_->setObjectName(QStringLiteral("speedLabel"));
  speedLabel_->setTextFormat(Qt::PlainText);
  speedLabel_->setFont(Theme::font(Theme::kRegular, 14));
  setLabelTextColor(speedLabel_, Theme::textColor(0.5));
  speedLabel_->setText(localized(QStringLiteral("speed_up")));
  speedLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  statusImageView_ = new platform::ImageView(speedUpButton_);
  statusImageView_->setObjectName(QStringLiteral("statusImageView"));
  statusImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);

  // A child of the status icon, so it covers the icon and moves with it.
  speedAnimationView_ = new platform::VectorAnimationView(QStringLiteral("speed_up"), statusImageView_);
  speedAnimationView_->setObjectName(QStringLiteral("speedAnimationView"));
  speedAnimationView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  speedAnimationView_->hide();

  // Brings the label, bar and icon into agreement before any tool is set.
  applySpeedLook();
}

// The flag is set directly, without the animation, so a voted card that scrolls into view shows
// its final look at once.
void AIVorlixFeatrueComingSoonCell::configure(const VorlixTool& tool, bool speed) {
  isSpeed = speed;
  showTool(tool);
  applySpeedLook();
}

// Label and bar are never visible together: without a vote the text shows, with one the bar
// replaces it.
void AIVorlixFeatrueComingSoonCell::applySpeedLook() {
  speedLabel_->setHidden(isSpeed);
  progressView_->setHidden(!isSpeed);
  statusImageView_->setImage(platform::imageNamed(isSpeed ? QStringLiteral("speedSelected") : QStringLiteral("speedNormal")));
}

// Nothing happens while the card has no tool. The handler is not told the new state; the screen
// toggles its own set, so card and set agree only if both flip exactly once per tap. Only casting
// a vote is animated, not withdrawing it.
void AIVorlixFeatrueComingSoonCell::onSpeed() {
  if (!data) return;
  if (speedHandler) speedHandler(*data);
  if (isSpeed) {
    isSpeed = false;
  } else {
    playSpeedAnimation();
    isSpeed = true;
  }
  applySpeedLook();
}

void AIVorlixFeatrueComingSoonCell::playSpeedAnimation() {
  speedAnimationView_->show();
  // Blocks a second tap that would withdraw the vote in mid-animation. This and show() come before
  // play(), so a finish reported at once still undoes both.
  speedUpButton_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // Once: played to its end, or cut short (the card reused), the control is back.
  speedAnimationView_->player()->play(platform::bound(this, [this](bool) { speedAnimationDidFinish(); }));
}

// Reverses both steps of playSpeedAnimation(); without it the control would stay dead to taps.
void AIVorlixFeatrueComingSoonCell::speedAnimationDidFinish() {
  speedAnimationView_->hide();
  speedUpButton_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void AIVorlixFeatrueComingSoonCell::prepareForReuse() {
  VorlixCardCell::prepareForReuse();
  // The old handler holds the previous tool, so keeping it could send a vote for the wrong one.
  // The vote flag is left alone because configure() overwrites it.
  speedHandler = nullptr;
  if (speedAnimationView_->player()->isPlaying()) speedAnimationView_->player()->stop();
}

// Mirrors the other card, measuring from the right. In a card 335 wide the right edge is 315, so
// the control, 132 wide, starts at x = 183.
void AIVorlixFeatrueComingSoonCell::layoutColumn(const QRect& card) {
  const QSize badge = hotLabel()->sizeHint();
  const int right = card.width() - kMargin;
  hotLabel()->setGeometry(right - badge.width(), kMargin, badge.width(), badge.height());
  const int controlTop = card.height() - 18 - kControlSize.height();
  speedUpButton_->setGeometry(QRect(QPoint(right - kControlSize.width(), controlTop), kControlSize));
  const QRect column = columnRect(card.width());
  const int titleTop = kMargin + badge.height() + 5;
  // The name runs from the column's start to the same right edge as the badge and the control, not
  // over the column's own width.
  placeTitle(column.x(), right - column.x(), titleTop, controlTop - 10);

  const int h = kControlSize.height();
  progressView_->setGeometry(0, 0, kControlSize.width() - 15, h);
  statusImageView_->setGeometry(kControlSize.width() - 32, (h - 32) / 2, 32, 32);
  speedAnimationView_->setGeometry(0, 0, 32, 32);
  // The icon starts at 132 - 32 = 100, so after a gap of 10 and the left inset of 15 the text may
  // be 75 wide at most. A shorter text keeps its natural width.
  const int labelWidth = std::max(0, statusImageView_->x() - 10 - 15);
  const int labelHeight = speedLabel_->sizeHint().height();
  speedLabel_->setGeometry(15, (h - labelHeight) / 2, std::min(labelWidth, speedLabel_->sizeHint().width()), labelHeight);
}
