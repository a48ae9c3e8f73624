/*
 * Assembles a page from a video view, a mask over it and two labels, and refills it when
 * configure() is called with a page number. The constructor makes the parts and the player once;
 * configure() only swaps the texts and the clip, so a reused cell keeps its player and its
 * endBlock. The player's end signal travels through onPlayEnd() to endBlock, which the carousel
 * sets. Both configure() and resizeEvent() finish in layoutParts().
 */
#include "Commercial/guide/View/Guide2ItemCell.h"

#include <QLabel>
#include <QResizeEvent>

#include "Common/Extension/NSAttributedStringExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/AttributedString.h"

Guide2ItemCell::Guide2ItemCell(QWidget* parent) : platform::CollectionViewCell(parent) {
  avPlayer_ = platform::VideoPlayer::make();
  connect(avPlayer_.get(), &platform::VideoPlayer::playedToEnd, this, [this] { onPlayEnd(); });
  playerLayer_ = new platform::VideoPlayerView(this);
  playerLayer_->setPlayer(avPlayer_.get());
  maskLayer_ = new QWidget(this);
  maskLayer_->setAttribute(Qt::WA_TransparentForMouseEvents);

  titleLabel_ = new QLabel(contentView());
  titleLabel_->setWordWrap(true);
  titleLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  subtitleLabel_ = new QLabel(contentView());
  subtitleLabel_->setTextFormat(Qt::PlainText);
  subtitleLabel_->setWordWrap(true);
  subtitleLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  subtitleLabel_->setFont(Theme::font(Theme::kRegular, 24));
  QPalette p = subtitleLabel_->palette();
  p.setColor(QPalette::WindowText, Theme::textColor());
  subtitleLabel_->setPalette(p);
  layoutParts();
}

// Defined here because the header only forward-declares the player, and unique_ptr needs the
// complete type to delete it.
Guide2ItemCell::~Guide2ItemCell() = default;

platform::AttributedString Guide2ItemCell::highlightedTitle(const QString& title, const QString& key) {
  const QFont font = Theme::font(Theme::kBold, 36);
  platform::TextAttributes white{font, Theme::textColor(), platform::ParagraphStyle{0, Qt::AlignHCenter}};
  // An empty key would be found at 0, so it is ruled out first. For "Swap Any Face" and "any" this
  // gives 5, and the title splits into "Swap ", "Any" and " Face", keeping its own capitals.
  const qsizetype at = key.isEmpty() ? -1 : title.indexOf(key, 0, Qt::CaseInsensitive);
  if (at < 0) return platform::AttributedString(title, white);
  platform::TextAttributes accent = white;
  accent.color = Theme::themeGreen();
  platform::AttributedString text(title.left(at), white);
  text.append(title.mid(at, key.size()), accent);
  text.append(title.mid(at + key.size()), white);
  return text;
}

void Guide2ItemCell::configure(int page) {
  page_ = page;
  const QString prefix = QStringLiteral("guide") + QString::number(page);
  platform::setAttributedText(titleLabel_, highlightedTitle(localized(prefix + "_title"), localized(prefix + "_key")));
  subtitleLabel_->setText(localized(prefix + "_subtitle"));
  avPlayer_->setVolume(0);
  avPlayer_->setSource(QStringLiteral(":/videos/") + prefix + QStringLiteral("_compressed.mp4"));
  avPlayer_->play();
  // New texts can wrap to other heights without a resize event to follow.
  layoutParts();
}

void Guide2ItemCell::onPlayEnd() {
  // Calling an empty std::function throws, so a cleared endBlock is skipped.
  if (endBlock) endBlock();
}

void Guide2ItemCell::resizeEvent(QResizeEvent* event) {
  platform::CollectionViewCell::resizeEvent(event);
  layoutParts();
}

void Guide2ItemCell::layoutParts() {
  const int w = width(), h = height();
  const qreal sw = screenWidth(), sh = screenHeight();
  // The height follows the screen width at 1178:1740, so a width of 390 gives 576.
  playerLayer_->setGeometry(0, 0, int(sw), int(sw / 1178.0 * 1740.0));
  maskLayer_->setGeometry(0, 0, int(sw), int(sh));
  UIView::setGradientBackground(maskLayer_, Theme::guidePageFade(), QList<qreal>{0, 0.3, 0.5, 0.7, 1}, std::nullopt,
                                std::nullopt, 0, {0.5, 0}, {0.5, 1});
  maskLayer_->raise();
  const int subtitleWidth = std::max(0, w - 20);
  const int subtitleHeight = subtitleLabel_->heightForWidth(subtitleWidth);
  // Stacked from the bottom up: with h 844 and label heights of 60 and 90, the subtitle starts at
  // 554 and the title at 444.
  const int subtitleTop = h - 230 - subtitleHeight;
  subtitleLabel_->setGeometry(10, subtitleTop, subtitleWidth, subtitleHeight);
  const int titleWidth = std::max(0, w - 60);
  const int titleHeight = titleLabel_->heightForWidth(titleWidth);
  titleLabel_->setGeometry(30, subtitleTop - 20 - titleHeight, titleWidth, titleHeight);
  titleLabel_->raise();
  subtitleLabel_->raise();
}
