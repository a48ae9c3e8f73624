/*
 * Lays out a card beside a fixed-size demo video and runs that video's life from request to
 * release. `showTool` stores the tool and asks for its demo; the answer comes back through
 * `onVideoCached`, which drops it unless it matches the tool stored in `data` at that moment, and
 * then `playVideo` builds the player and its view. `releasePlayer` undoes that work and is shared
 * by replacement, reuse and destruction. Subclasses place their own column in `layoutColumn`,
 * which is called on each resize and whenever a tool is shown.
 */
#include "Module/Vorlix/View/VorlixCardCell.h"

#include <QPainter>
#include <QPainterPath>

#include "Common/Extension/RoundedView.h"
#include "Common/Utils/UtilsImageLoader.h"
#include "Common/View/Theme.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/TextLabel.h"

namespace {

// One loader shared by all cards, built at first use. While it is empty, `loadDemo` goes to the
// shared video cache.
VorlixCardCell::DemoLoader& demoLoader() {
  static VorlixCardCell::DemoLoader loader;
  return loader;
}

void loadDemo(const QUrl& url, const QObject* context, VideoCache::Completion completion) {
  if (const VorlixCardCell::DemoLoader& loader = demoLoader()) {
    loader(url, context, std::move(completion));
    return;
  }
  VideoCache::shared().loadVideo(url, context, std::move(completion));
}

}  // namespace

// The label's palette is copied so that its other colours stay as they are. The role is named as
// well, because a label drawing with another role, such as `ButtonText`, would ignore the
// `WindowText` colour set here.
void setLabelTextColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setForegroundRole(QPalette::WindowText);
}

// ---- badge -----------------------------------------------------------------------------

BadgeLabel::BadgeLabel(QWidget* parent) : EdgeLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
}

void BadgeLabel::setFillColor(const QColor& color) {
  fill_ = color;
  update();
}

void BadgeLabel::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void BadgeLabel::paintEvent(QPaintEvent* e) {
  {
    // The inner block ends this painter before the base class paints the text: Qt allows only one
    // active painter on a widget at a time.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    const qreal r = std::min({radius_, width() / 2.0, height() / 2.0});
    p.drawRoundedRect(QRectF(rect()), r, r);
  }
  EdgeLabel::paintEvent(e);
}

// ---- card ------------------------------------------------------------------------------

void VorlixCardCell::setDemoLoaderForTesting(DemoLoader loader) { demoLoader() = std::move(loader); }

VorlixCardCell::VorlixCardCell(VideoSide side, QWidget* parent) : CollectionViewCell(parent), side_(side) {
  // The card draws its own background; a tap shows no highlight.
  setAutoFillBackground(false);
  cardBgView_ = new RoundedView(Theme::toolCardBackground(), kCardRadius, contentView());
  cardBgView_->setObjectName(QStringLiteral("cardBgView"));
  videoBgView_ = new RoundedView(Theme::slotBackground(), kCardRadius, cardBgView_);
  videoBgView_->setObjectName(QStringLiteral("videoBgView"));
  // The video's outer corners follow the card's; the one facing the text is rounded too
  // on the side where the card's corner is not.
  videoBgView_->setCornerRadius(kCardRadius, side == VideoSide::Leading
                                                 ? RoundedView::TopLeft | RoundedView::TopRight | RoundedView::BottomLeft
                                                 : RoundedView::TopRight | RoundedView::BottomLeft |
                                                       RoundedView::BottomRight);
  hotLabel_ = new BadgeLabel(cardBgView_);
  hotLabel_->setObjectName(QStringLiteral("hotLabel"));
  titleLabel_ = new QLabel(cardBgView_);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setWordWrap(true);

  platform::NotificationCenter::defaultCenter().addObserver(
      platform::Notifications::kDidBecomeActive, [this](const platform::Notification&) { applicationDidBecomeActive(); },
      this);
}

// The player view is a child widget and would be deleted only after the members, so it is detached
// from the player and removed here, while the player still exists.
VorlixCardCell::~VorlixCardCell() { releasePlayer(); }

QRect VorlixCardCell::cardRect() const {
  return rect().adjusted(kCardInsetX, kCardInsetY, -kCardInsetX, -kCardInsetY);
}

// Only x and width carry meaning; the height is 0. For a card 335 wide the column is 335 - 180 -
// 40 = 115 wide, at x 200 with the video leading and at x 20 with it trailing. A card too narrow
// for both gets width 0.
QRect VorlixCardCell::columnRect(int cardWidth) const {
  const int gap = 20;
  const int width = std::max(0, cardWidth - kVideoSize.width() - 2 * gap);
  const int x = side_ == VideoSide::Leading ? kVideoSize.width() + gap : gap;
  return QRect(x, 0, width, 0);
}

void VorlixCardCell::placeTitle(int x, int width, int top, int bottom) {
  const int room = std::max(0, bottom - top);
  const int twoLines = 2 * titleLabel_->fontMetrics().lineSpacing();
  // Two lines may reach a little into the gaps around the room rather than lose their ends.
  const int h = titleLabel_->text().isEmpty() ? 0 : std::min(titleLabel_->heightForWidth(std::max(1, width)), twoLines);
  // When the text is taller than the room the offset is negative and the overlap is shared: room
  // 40 and text 48 start the label 4 above `top` and end it 4 below `bottom`.
  titleLabel_->setGeometry(x, top + (room - h) / 2, std::max(0, width), h);
}

// The width plays no part: 152 + 2 * 15 = 182 in every case.
int VorlixCardCell::heightForWidth(int) const { return kVideoSize.height() + 2 * kCardInsetY; }

void VorlixCardCell::resizeEvent(QResizeEvent* e) {
  CollectionViewCell::resizeEvent(e);
  const QRect card = cardRect();
  cardBgView_->setGeometry(card);
  const int videoX = side_ == VideoSide::Leading ? 0 : card.width() - kVideoSize.width();
  videoBgView_->setGeometry(videoX, 0, kVideoSize.width(), kVideoSize.height());
  if (playerLayer) playerLayer->setGeometry(QRect(QPoint(0, 0), kVideoSize));
  layoutColumn(QRect(QPoint(0, 0), card.size()));
}

void VorlixCardCell::showTool(const VorlixTool& tool) {
  // Stored before the demo is requested, because `onVideoCached` compares the answer with it,
  // however soon that comes.
  data = tool;
  titleLabel_->setText(platform::textForLayout(tool.name));
  // The title's height depends on its text, so the column is placed again without waiting for a
  // resize.
  layoutColumn(QRect(QPoint(0, 0), cardRect().size()));
  if (const std::optional<QUrl> demo = UtilsImageLoader::webUrl(tool.demo)) {
    loadDemo(*demo, this, platform::bound(this, [this](const std::optional<QUrl>& local) { onVideoCached(local); }));
  }
}

void VorlixCardCell::onVideoCached(const std::optional<QUrl>& localUrl) {
  platform::Dispatch::mainOrNow(platform::BoundContext(this), [this, localUrl] {
    // These checks run inside the block so that they see the card as it is when the block runs. A
    // failed load has no URL, and a card emptied by `prepareForReuse` in the meantime has no
    // `data`; both end here.
    if (!localUrl || !data) return;
    const std::optional<QUrl> demo = UtilsImageLoader::webUrl(data->demo);
    if (!demo) return;
    // The answer may be for a tool the card showed before it was reused.
    if (localUrl->toLocalFile() != VideoCache::shared().localPath(*demo)) return;
    playVideo(*localUrl);
  });
}

void VorlixCardCell::playVideo(const QUrl& file) {
  releasePlayer();
  playerItem = file;
  player = platform::VideoPlayer::make(file.toLocalFile());
  player->setMuted(true);
  auto* layer = new platform::VideoPlayerView(videoBgView_);
  layer->setObjectName(QStringLiteral("playerLayer"));
  layer->setGeometry(QRect(QPoint(0, 0), kVideoSize));
  // The picture takes the radius and the corner set of the area behind it, so both keep the same
  // outline.
  layer->setCornerRadius(videoBgView_->cornerRadius(), videoBgView_->roundedCorners());
  layer->setPlayer(player.get());
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  layer->show();
  playerLayer = layer;
  // The connection is kept so that `releasePlayer` can cut it before the player goes.
  endConnection_ = connect(player.get(), &platform::VideoPlayer::playedToEnd, this, &VorlixCardCell::replayVideo);
  player->play();
}

void VorlixCardCell::replayVideo() {
  if (!player) return;
  player->seek(0);
  player->play();
}

void VorlixCardCell::applicationDidBecomeActive() {
  if (player) player->play();
}

// The order matters: the end signal is cut first, then the view lets go of the player and is
// deleted, and only then is the player destroyed, so the view never holds a dead pointer. Calling
// it with nothing playing does no harm, which `playVideo` relies on for a card's first demo.
void VorlixCardCell::releasePlayer() {
  disconnect(endConnection_);
  if (playerLayer) {
    playerLayer->setPlayer(nullptr);
    delete playerLayer.data();
  }
  playerLayer = nullptr;
  player.reset();
  playerItem.reset();
}

void VorlixCardCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // With `data` empty, an answer still on its way for the old tool is dropped in `onVideoCached`.
  data.reset();
  releasePlayer();
}
