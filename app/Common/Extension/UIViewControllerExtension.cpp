/*
 * Carries out the small actions that screens have in common, from opening a page to leaving the
 * screen. The public functions that take a screen do nothing when it is null. Both share functions
 * gather their items and go through presentShareSheet. The title button takes two steps,
 * makeTitleButton for its look and layoutTitleButton for its place, and both reserve the same
 * kTitleButtonPadding.
 */
#include "Common/Extension/UIViewControllerExtension.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>

#include <algorithm>

#include "BuildSettings.h"
#include "Common/Utils/UtilsAuth.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/Haptics.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/WebPages.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/NavigationController.h"

namespace {

platform::ShareSheetTexts shareSheetTexts() {
  // The texts are matched by position, so their order has to follow the fields of ShareSheetTexts;
  // two swapped strings would still compile.
  return {localized(QStringLiteral("share_copy")), localized(QStringLiteral("share_save_image")),
          localized(QStringLiteral("cancel")), localized(QStringLiteral("share_copied")),
          localized(QStringLiteral("saved"))};
}

QUrl storePageUrl() { return QUrl(QString::fromUtf8(BuildSettings::kStoreUrl)); }

// Has no null check of its own: both callers test the screen first.
void presentShareSheet(platform::ViewController* vc, const QList<platform::ShareItem>& items) {
  platform::Haptics::shared().impactOccurred(platform::ImpactStyle::Light);
  platform::ShareSheet::shared().present(vc, items, shareSheetTexts());
}

}  // namespace

void openInSafari(platform::ViewController* vc, const QString& url) {
  if (!vc) return;
  const QUrl address = platform::WebPages::webAddress(url);
  if (address.isEmpty()) return;
  platform::WebPages::shared().open(address);
}

void shareImage(platform::ViewController* vc, const QImage& image) {
  if (!vc) return;
  // bounded(2) gives 0 or 1, so each text comes up about half the time.
  const QString text = localized(QRandomGenerator::global()->bounded(2) == 0 ? QStringLiteral("share_image_title1")
                                                                              : QStringLiteral("share_image_title2"));
  QList<platform::ShareItem> items{storePageUrl(), text};
  if (!image.isNull()) items.append(image);
  presentShareSheet(vc, items);
}

void shareApp(platform::ViewController* vc) {
  if (!vc) return;
  presentShareSheet(vc, {storePageUrl(), localized(QStringLiteral("share_app_title"))});
}

void onPhotoAuthStatus(platform::ViewController* vc, platform::AuthorizationStatus status,
                       std::function<void()> continuation) {
  if (!vc) return;
  // The block may run after the screen is destroyed. QPointer turns null then, where a raw pointer
  // would dangle; the continuation is moved in because the block can outlive this call.
  QPointer<platform::ViewController> target(vc);
  platform::Dispatch::main(vc, [target, status, continuation = std::move(continuation)] {
    if (!target) return;
    if (status == platform::AuthorizationStatus::Authorized) {
      if (continuation) continuation();
    } else {
      UtilsAuth::showPhotoAuthAlert(target);
    }
  });
}

namespace {
constexpr int kTitleButtonPadding = 5;
}  // namespace

void layoutTitleButton(platform::Button* button, const QWidget* view) {
  if (!button || !view) return;
  // The 5 points between picture and title come on top of the content's own width.
  button->setGeometry(20, int(UtilsStore::statusBarHeight()),
                      std::min(button->sizeHint().width() + kTitleButtonPadding, std::max(0, view->width() - 40)), 44);
}

void showSwapLimitAlert(platform::ViewController* vc) {
  if (!vc) return;
  auto* alert = new platform::AlertController(localized(QStringLiteral("swap_limit_alert")));
  alert->addAction({localized(QStringLiteral("ok")), platform::AlertActionStyle::Cancel, {}});
  vc->present(alert, true);
}

platform::Button* makeTitleButton(const QString& title, const QString& imageName) {
  Q_UNUSED(imageName);  // every title button shows the same picture
  auto* button = new platform::Button;
  button->setTitle(title);
  button->setTitleFont(Theme::font(Theme::kBlack, 28));
  button->setTitleColor(Theme::textColor());
  button->setImage(platform::imageNamed(QStringLiteral("back")));
  button->setContentEdgeInsets({});
  // The picture before the title, 5 points apart.
  constexpr qreal kPadding = kTitleButtonPadding;
  // The picture moves 2.5 to the left and the title 2.5 to the right, which makes the gap of 5.
  // Each pair of insets sums to zero, so they shift without reserving room, and the resize below
  // adds the 5 points itself.
  button->setImageEdgeInsets(QMarginsF(-kPadding / 2, 0, kPadding / 2, 0));
  button->setTitleEdgeInsets(QMarginsF(kPadding / 2, 0, -kPadding / 2, 0));
  button->resize(button->sizeHint() + QSize(int(kPadding), 0));
  return button;
}

void onBack(platform::ViewController* vc) {
  if (!vc) return;
  // A screen that is on no navigation stack has no controller here, and the call does nothing.
  if (platform::NavigationController* nav = vc->navigationController()) nav->popViewController(true);
}
