/*
 * Keeps one muted player alternating between two bundled clips, with the name, the user button and
 * the entry row laid over its picture. The constructor runs the lazy getters, so the pointers that
 * layoutContent() reads directly are already set. The player's end signal leads through
 * onPlayEnd() or onItem2PlayEnd() to switchTo(), which loads the other clip into the same player.
 */
#include "Module/Index/view/HomeHeaderView.h"

#include <algorithm>

#include "Core/UtilsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {
// Shared by readPosterAhead() and the clip list, so the poster read ahead belongs to the clip the
// header opens with.
const QString kFirstClip = QStringLiteral(":/videos/index_banner1.mp4");
// The banner clips' own aspect.
constexpr qreal kBannerWidth = 1178;
constexpr qreal kBannerHeight = 1374;
constexpr int kNameTop = 65;
constexpr int kStackBottom = 5;
// Where each entry's title picture sits on it.
constexpr int kTitleLeft = 11;
constexpr int kTitleTop = 24;

QRect pointRect(qreal x, qreal y, const QSize& size) { return QRect(qRound(x), qRound(y), size.width(), size.height()); }
}  // namespace

void HomeHeaderView::readPosterAhead() { platform::VideoPlayer::readPosterAhead(kFirstClip); }

// Worked in floating point, so the early division loses nothing: 390 points give 390 / 1178 *
// 1374, about 454.9.
qreal HomeHeaderView::headerHeight(qreal width) { return width / kBannerWidth * kBannerHeight; }

// On 390 points this leaves 390 - 40 - 342 = 8; at 382 it reaches 0.
qreal HomeHeaderView::entrySpacing(qreal width) { return width - 2 * kMargin - kEntriesWidth; }

HomeHeaderView::HomeHeaderView(QWidget* parent)
    : platform::CollectionViewCell(parent),
      ivName_(new platform::ImageView(platform::imageNamed(QStringLiteral("appName")))),
      btUser_(new platform::Button()),
      items_{kFirstClip, QStringLiteral(":/videos/index_banner2.mp4")} {
  btUser_->setImage(platform::imageNamed(QStringLiteral("user")));

  // The video first, then everything drawn over it.
  playerLayer()->show();
  // stackView() builds the row and both entries here. Qt hides a widget when its parent changes,
  // hence show() after setParent(); raise() then lifts it above the video view, a child of the
  // same content view.
  for (QWidget* overlay : {static_cast<QWidget*>(ivName_), static_cast<QWidget*>(btUser_), stackView()}) {
    overlay->setParent(contentView());
    overlay->show();
    overlay->raise();
  }
  layoutContent();

  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(platform::Notifications::kDidEnterBackground, [this](const auto&) { onBackground(); }, this);
  center.addObserver(platform::Notifications::kWillEnterForeground, [this](const auto&) { onForeground(); }, this);
}

HomeHeaderView::~HomeHeaderView() {
  // The observers' closures hold a bare `this`; they were registered with it as owner, so this one
  // call drops both.
  platform::NotificationCenter::defaultCenter().removeObservers(this);
  // The player's view is a child and goes after this body: let it go of the player first.
  if (playerLayer_) playerLayer_->setPlayer(nullptr);
}

platform::VideoPlayer* HomeHeaderView::avPlayer() {
  if (!avPlayer_) {
    avPlayer_ = platform::VideoPlayer::make(items_.first());
    // One end signal for both clips: which one ended is the one the player holds.
    connect(avPlayer_.get(), &platform::VideoPlayer::playedToEnd, this, [this] {
      // Copied before switchTo() changes the source; a source that matches neither clip starts
      // nothing.
      const QString ended = avPlayer_->source();
      if (ended == items_.first())
        onPlayEnd();
      else if (ended == items_.last())
        onItem2PlayEnd();
    });
    avPlayer_->setVolume(0);
    avPlayer_->play();
  }
  return avPlayer_.get();
}

platform::VideoPlayerView* HomeHeaderView::playerLayer() {
  if (!playerLayer_) {
    playerLayer_ = new platform::VideoPlayerView(contentView());
    const qreal width = screenWidth();
    // toAlignedRect() rounds outwards: a height of 454.9 becomes 455, so no strip stays uncovered.
    playerLayer_->setGeometry(QRectF(0, 0, width, headerHeight(width)).toAlignedRect());
    playerLayer_->setPlayer(avPlayer());
  }
  return playerLayer_;
}

platform::ImageView* HomeHeaderView::makeEntry(const QString& picture, const QString& title, QWidget* parent) {
  auto* entry = new platform::ImageView(platform::imageNamed(picture), parent);
  entry->resize(entry->sizeHint());
  auto* titleView = new platform::ImageView(platform::imageNamed(title), entry);
  titleView->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleView->setGeometry(QRect(QPoint(kTitleLeft, kTitleTop), titleView->sizeHint()));
  return entry;
}

QWidget* HomeHeaderView::stackView() {
  if (!stackView_) {
    // Assigned before the entries are made: each entry getter asks stackView() for its parent, and
    // with the pointer still null that would recurse without end.
    stackView_ = new QWidget();
    babyFaceEntryceView();
    customEntryceView();
  }
  return stackView_;
}

platform::ImageView* HomeHeaderView::babyFaceEntryceView() {
  if (!babyFaceEntryceView_)
    babyFaceEntryceView_ =
        makeEntry(QStringLiteral("babyFaceEntryce"), QStringLiteral("BabyFaceGenerator"), stackView());
  return babyFaceEntryceView_;
}

platform::ImageView* HomeHeaderView::customEntryceView() {
  if (!customEntryceView_)
    customEntryceView_ =
        makeEntry(QStringLiteral("CustomizeFaceSwapEntryce"), QStringLiteral("CustomizeFaceSwap"), stackView());
  return customEntryceView_;
}

void HomeHeaderView::onBackground() { avPlayer()->pause(); }

void HomeHeaderView::onForeground() { avPlayer()->play(); }

void HomeHeaderView::onPlayEnd() { switchTo(items_.last()); }

void HomeHeaderView::onItem2PlayEnd() { switchTo(items_.first()); }

void HomeHeaderView::switchTo(const QString& item) {
  platform::VideoPlayer* player = avPlayer();
  player->setSource(item);
  // Follows setSource() so that the rewind applies to the new clip.
  player->seek(0);
  player->play();
}

void HomeHeaderView::resizeEvent(QResizeEvent* e) {
  platform::CollectionViewCell::resizeEvent(e);
  layoutContent();
}

void HomeHeaderView::layoutContent() {
  const qreal width = screenWidth();
  const QSize name = ivName_->sizeHint();
  ivName_->setGeometry(pointRect(kMargin, kNameTop, name));
  const QSize user = btUser_->sizeHint();
  btUser_->setGeometry(
      pointRect(width - kMargin - user.width(), kNameTop + (name.height() - user.height()) / 2.0, user));

  // Each entry at its own size, the spacing between them; the row's bottom just above the
  // header's.
  const QSize baby = babyFaceEntryceView_->sizeHint();
  const QSize custom = customEntryceView_->sizeHint();
  const qreal spacing = entrySpacing(width);
  const int rowHeight = std::max(baby.height(), custom.height());
  const qreal rowWidth = width - 2 * kMargin;
  // With a header 455 high and a row 80 high, the top lies at 455 - 5 - 80 = 370.
  stackView_->setGeometry(
      QRectF(kMargin, this->height() - kStackBottom - rowHeight, rowWidth, rowHeight).toAlignedRect());
  babyFaceEntryceView_->setGeometry(pointRect(0, (rowHeight - baby.height()) / 2.0, baby));
  // On 390 points the row is 350 wide, which the pictures' 342 and the spacing of 8 fill exactly,
  // so this entry ends at the right margin.
  customEntryceView_->setGeometry(
      pointRect(baby.width() + spacing, (rowHeight - custom.height()) / 2.0, custom));
}
