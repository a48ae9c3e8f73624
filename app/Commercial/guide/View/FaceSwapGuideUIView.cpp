/*
 * Builds the welcome page's overlay in two stages and turns its events into a single continue
 * report. The constructor creates and places the parts, and dress() fills in texts, link ranges
 * and button look after the first paint, then lays out again with real text heights. The clip
 * loops through onPlayEnd, whose first call also starts the automatic continue. That timer and the
 * button compete for continueHandler, and whichever comes first empties it. Taps on the terms text
 * are caught by an event filter and matched against the stored link ranges.
 */
#include "Commercial/guide/View/FaceSwapGuideUIView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

#include "API/API.h"
#include "Common/Extension/NSAttributedStringExtension.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Core/UtilsWindow.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/VectorAnimationPlayer.h"
#include "platform/media/VectorAnimationView.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace {

constexpr qint64 kAutoContinueMs = 5000;
const QString kLoadingAnimation = QStringLiteral("guide_loading");

platform::AttributedString styled(const QString& text, const QFont& font, const QColor& color) {
  return NSAttributedString::withLineSpacing(platform::AttributedString(text), font, color, Qt::AlignHCenter);
}

}  // namespace

FaceSwapGuideUIView::FaceSwapGuideUIView(QWidget* parent) : QWidget(parent) {
  QPalette p = palette();
  p.setColor(QPalette::Window, Theme::background());
  setPalette(p);
  setAutoFillBackground(true);

  avPlayer_ = platform::VideoPlayer::make(QStringLiteral(":/videos/face_swap_guide.mp4"));
  avPlayer_->setVolume(0);
  connect(avPlayer_.get(), &platform::VideoPlayer::playedToEnd, this, [this] { onPlayEnd(); });
  playerLayer_ = new platform::VideoPlayerView(this);
  playerLayer_->setPlayer(avPlayer_.get());

  maskView_ = new QWidget(this);
  // The mask lies over the clip only for its fade, so mouse events pass through it.
  maskView_->setAttribute(Qt::WA_TransparentForMouseEvents);

  titleLabel_ = new QLabel(this);
  titleLabel_->setWordWrap(true);
  titleLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

  termsLabel_ = new QLabel(this);
  termsLabel_->setWordWrap(true);
  termsLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The label reports no taps of its own; eventFilter picks them out of its mouse events.
  termsLabel_->installEventFilter(this);

  button_ = new platform::Button(this);
  button_->hide();
  connect(button_, &QAbstractButton::clicked, this, [this] { onContinue(); });

  loading_ = new platform::VectorAnimationView(kLoadingAnimation, this);
  loading_->setContentMode(platform::VectorAnimationView::ContentMode::AspectFit);
  loading_->hide();

  playerLayer_->lower();
  layoutParts();
  // The overlay starts out invisible: at launch its texts and button are set once the
  // welcome page has shown its first picture.
  platform::LaunchPaint::afterFirstPaint(this, [this] { dress(); });
}

void FaceSwapGuideUIView::dress() {
  platform::AttributedString title = styled(localized("enhance"), Theme::font(Theme::kBold, 32), Theme::themeGreen());
  title.append(styled(localized("your_social_influence"), Theme::font(Theme::kBold, 32), Theme::textColor()));
  platform::setAttributedText(titleLabel_, title);

  const QFont regular = Theme::font(Theme::kRegular, 12), bold = Theme::font(Theme::kBold, 12);
  const QString part1 = localized("face_guide_part1"), part2 = localized("face_guide_part2"),
                part3 = localized("face_guide_part3"), part4 = localized("face_guide_part4");
  platform::AttributedString terms = styled(part1, regular, Theme::textColor(0.3));
  terms.append(styled(part2, bold, Theme::textColor(0.5)));
  terms.append(styled(part3, regular, Theme::textColor(0.3)));
  terms.append(styled(part4, bold, Theme::textColor(0.5)));
  // The links are where their parts were joined in, wherever else the same words occur.
  termsRange_ = {part1.size(), part1.size() + part2.size()};
  // Each range starts at the summed length of the parts before it. With parts of 10, 5, 4 and 6
  // characters the terms link is [10, 15) and the privacy link [19, 25). Anything inserted between
  // the parts must be counted here too, or taps open the wrong link.
  const qsizetype privacyStart = part1.size() + part2.size() + part3.size();
  privacyRange_ = {privacyStart, privacyStart + part4.size()};
  platform::setAttributedText(termsLabel_, terms);

  styleContinueButton(button_);
  // Set before the layout, which measures the labels only once this is true.
  dressed_ = true;
  layoutParts();
}

FaceSwapGuideUIView::~FaceSwapGuideUIView() {
  // The timer's callback uses this object, so it must not fire after the destructor.
  if (countTimer) countTimer->invalidate();
}

void FaceSwapGuideUIView::prefetchAnimation() {
  // Read, not drawn: the loading animation shows seconds after the first picture, and drawing
  // its frame now would compete with the welcome clip's poster, which that picture waits for.
  platform::VectorAnimationPlayer::prefetch(kLoadingAnimation, 0);
}

void FaceSwapGuideUIView::styleContinueButton(platform::Button* button) {
  // The size is worked out from the screen, not read from the button, so the look can be set
  // before any layout. It repeats the 20 point side margins and the height of 65 in layoutParts;
  // on a screen 390 wide it is 350 by 65. A change to one needs the same change in the other.
  const QRectF frame(0, 0, screenWidth() - 40, 65);
  UIButton::setGradientStyle(button, Theme::themeGradient(), frame, 16, {0, 0.5}, {1, 0.5});
  UIView::setGradientBorder(button, Theme::guideButtonBorder(), std::nullopt, frame, std::nullopt, 1, 16, {0, 0.5},
                            {1, 0.5});
  button->setTitle(localized("continue"));
  button->setTitleFont(Theme::font(Theme::kBold, 21));
  button->setTitleColor(Theme::textOnThemeColor());
}

void FaceSwapGuideUIView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

// Places the parts upwards from the bottom edge, since the title's height depends on its text. In
// a 390 by 844 overlay the button's top is 844 - 67 - 65 = 712; a title 80 high then starts at 712
// - 40 - 80 = 592, and the clip and its mask fill the space above that.
void FaceSwapGuideUIView::layoutParts() {
  const int w = width(), h = height();
  const QRect buttonFrame(20, h - 67 - 65, std::max(0, w - 40), 65);
  button_->setGeometry(buttonFrame);
  // Until the texts are set the labels lie empty in their places (every part has its frame,
  // so showing the overlay measures nothing).
  const int titleWidth = std::max(0, w - 40);
  const int titleHeight = dressed_ ? titleLabel_->heightForWidth(titleWidth) : 0;
  const int titleTop = buttonFrame.top() - 40 - titleHeight;
  titleLabel_->setGeometry(20, titleTop, titleWidth, titleHeight);
  const int termsWidth = std::max(0, w - 62);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 17: a
  // button at 712 has its bottom at 776, so the terms start at 794.
  termsLabel_->setGeometry(31, buttonFrame.bottom() + 1 + 17, termsWidth,
                           dressed_ ? termsLabel_->heightForWidth(termsWidth) : 0);
  maskView_->setGeometry(0, 0, w, std::max(0, titleTop));
  loading_->setGeometry((w - 230) / 2, h - 100 - 46, 230, 46);
  playerLayer_->setGeometry(0, 0, int(screenWidth()), std::max(0, titleTop));
  if (dressed_)
    UIView::setGradientBackground(maskView_, Theme::guideOverlayFade(), std::nullopt, std::nullopt, std::nullopt, 0,
                                  {0.5, 0}, {0.5, 1});
}

void FaceSwapGuideUIView::onPlayEnd() {
  avPlayer_->seek(0);
  avPlayer_->play();
  // The timer is kept after it has fired or been cancelled, so later loops of the clip do not
  // start another countdown.
  if (countTimer) return;
  countTimer = platform::Scheduler::shared().repeating(kAutoContinueMs, [this] {
    // The scheduler's timer repeats, so its first tick ends it.
    countTimer->invalidate();
    std::function<void(const QString&)> handler = std::move(continueHandler);
    // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly. This
    // happens before the call, so a tap and the timer cannot both report.
    continueHandler = nullptr;
    if (handler) handler(QStringLiteral("auto"));
  });
}

void FaceSwapGuideUIView::onContinue() {
  if (countTimer) countTimer->invalidate();
  std::function<void(const QString&)> handler = std::move(continueHandler);
  continueHandler = nullptr;
  if (handler) handler(QStringLiteral("manual"));
}

void FaceSwapGuideUIView::handleTapOnLabel(const QPointF& point) {
  const qsizetype index = platform::characterIndexAt(termsLabel_, point);
  // Negative means that the tap met no character.
  if (index < 0) return;
  auto open = [](const QString& address) {
    platform::Window* window = currentWindow();
    if (!window) return;
    openInSafari(topViewController(window->rootViewController()), address);
  };
  // The ends are exclusive, so the character right after a link does not open it. Before dress()
  // both ranges are {0, 0} and match nothing.
  if (index >= termsRange_.first && index < termsRange_.second) open(API(API::service).rawValue());
  if (index >= privacyRange_.first && index < privacyRange_.second) open(API(API::privacy).rawValue());
}

bool FaceSwapGuideUIView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == termsLabel_) {
    if (event->type() == QEvent::MouseButtonPress) return true;
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Qt sends the release to the label that took the press even when the pointer has moved off
      // it, so a tap counts only if it also ends inside.
      if (termsLabel_->rect().contains(e->position().toPoint())) handleTapOnLabel(e->position());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
