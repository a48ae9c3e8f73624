/*
 * Shows a looping, muted demo clip behind a title, a settings button and a try-now button, and
 * pushes the matching screen when one of the two buttons is tapped. Loading the view asks for the
 * clip's view, which makes the player and starts it. From then on the player is driven by signals:
 * its end rewinds it, and the application's background and foreground notices pause and resume it.
 * Layout places the title and the button first, since the other frames are measured from them.
 */
#include "Module/Custom/CustomizeViewController.h"

#include <QLabel>

#include <algorithm>

#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Custom/CustomizeSelectPhotoViewController.h"
#include "Module/Custom/View/GenerateButton.h"
#include "Module/Setting/SettingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/NavigationController.h"

namespace {
const QString kDemoClip = QStringLiteral(":/videos/custom.mp4");
}  // namespace

CustomizeViewController::CustomizeViewController(QObject* parent) : ZTBaseViewController(parent) {}

CustomizeViewController::~CustomizeViewController() {
  // The view (and the player's view in it) may outlive this object by a moment: let go of
  // the player first.
  if (playerLayer_) playerLayer_->setPlayer(nullptr);
}

// Nothing but the first call makes the player, so the end signal is connected once and the clip
// starts before any view shows it.
platform::VideoPlayer* CustomizeViewController::avPlayer() {
  if (!avPlayer_) {
    avPlayer_ = platform::VideoPlayer::make(kDemoClip);
    avPlayer_->setMuted(true);
    connect(avPlayer_.get(), &platform::VideoPlayer::playedToEnd, this, [this] { onPlayEnd(); });
    avPlayer_->play();
  }
  return avPlayer_.get();
}

platform::VideoPlayerView* CustomizeViewController::playerLayer() {
  if (!playerLayer_) {
    playerLayer_ = new platform::VideoPlayerView(view());
    playerLayer_->setPlayer(avPlayer());
  }
  return playerLayer_;
}

void CustomizeViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  Theme::setScreenBackground(v);
  playerLayer()->show();

  maskView_ = new QWidget(v);
  maskView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleLabel_ = Theme::makeLabel(localized(QStringLiteral("customize")), Theme::font(Theme::kBlack, 28), v);
  settingsButton_ = new platform::Button(v);
  settingsButton_->setImage(platform::imageNamed(QStringLiteral("user")));
  connect(settingsButton_, &QAbstractButton::clicked, this, [this] { onSettings(); });
  confirmButton_ = GenerateButton::make(localized(QStringLiteral("try_now")));
  confirmButton_->setParent(v);
  GenerateButton::setEnabled(confirmButton_, true);
  connect(confirmButton_, &QAbstractButton::clicked, this, [this] { onConfirm(); });
  for (QWidget* w : std::initializer_list<QWidget*>{maskView_, titleLabel_, settingsButton_, confirmButton_}) w->show();

  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(platform::Notifications::kDidEnterBackground, [this](const auto&) { onBackground(); }, this);
  center.addObserver(platform::Notifications::kWillEnterForeground, [this](const auto&) { onForeground(); }, this);
  viewDidLayoutSubviews();
}

void CustomizeViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  // Layout can run before viewDidLoad has built the page. This button is the last of the placed
  // widgets to be made, so once it exists the others do too.
  if (!confirmButton_) return;
  const int w = view()->width();
  const int h = view()->height();
  const QSize titleSize = titleLabel_->sizeHint();
  titleLabel_->setGeometry(20, 65, std::min(titleSize.width(), std::max(0, w - 40)), titleSize.height());
  const QSize settingsSize = settingsButton_->sizeHint();
  // Centred on the title's middle line, so the title's frame must be set first.
  settingsButton_->setGeometry(w - 20 - settingsSize.width(), titleLabel_->geometry().center().y() - settingsSize.height() / 2,
                               settingsSize.width(), settingsSize.height());
  const int buttonBottom = h - 39 - int(UtilsStore::tabBarHeight());
  confirmButton_->setGeometry(20, buttonBottom - GenerateButton::kHeight, std::max(0, w - 40), GenerateButton::kHeight);
  // The band ends exactly where the button starts: with the button's top at 600 it covers 550 to
  // 600, the last 50 of the clip.
  maskView_->setGeometry(0, confirmButton_->y() - kMaskHeight, w, kMaskHeight);
  // The clip fills the screen above the button; the band fades its lower edge into black.
  playerLayer_->setGeometry(0, 0, w, std::max(0, confirmButton_->y()));
  // Keeps the clip beneath its siblings; above them it would hide the title and the band.
  playerLayer_->lower();
  UIView::setGradientBackground(maskView_, QList<QColor>{Theme::dimColor(0), Theme::dimColor(1)}, std::nullopt,
                                QRectF(0, 0, w, kMaskHeight), std::nullopt, 0, QPointF(0.5, 0), QPointF(0.5, 1));
}

void CustomizeViewController::onSettings() {
  if (auto* nav = navigationController()) nav->pushViewController(new SettingViewController, true);
}

void CustomizeViewController::onConfirm() {
  FeatureLog::log(FeatureEvent::customize_trynow, FeatureAction::click);
  if (auto* nav = navigationController()) nav->pushViewController(new CustomizeSelectPhotoViewController, true);
}

void CustomizeViewController::onBackground() {
  if (avPlayer_) avPlayer_->pause();
}

// Reads the field, not the accessor, so that a notice never creates a player as a side effect.
void CustomizeViewController::onForeground() {
  if (avPlayer_) avPlayer_->play();
}

void CustomizeViewController::onPlayEnd() {
  avPlayer()->seek(0);
  avPlayer()->play();
}
