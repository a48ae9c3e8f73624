/*
 * Presents a generation result and handles what the user does with it. A picture given at
 * construction is shown as a stand-by until the finished one is handed in; that step cuts, records
 * and stamps it, then refreshes the view if it is loaded. If it is not, loading the view later
 * picks up the prepared state instead. Layout and display both depend on the optional output size
 * and on whether the result has been prepared. Button taps save or share the displayed picture,
 * leave the screen, or report a rating as an event.
 */
#include "Module/Custom/GenerationResultViewController.h"

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIColorExtension.h"
#include "Common/Extension/UIImageExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/UtilsAuth.h"
#include "Common/Utils/UtilsScore.h"
#include "Common/View/Theme.h"
#include "Common/View/ToastView.h"
#include "Core/DebugLog.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Custom/PhotoFeedbackPopupView.h"
#include "Module/Index/IndexViewController.h"
#include "Module/Setting/Gender.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/Haptics.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/AnimatedImageView.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toast.h"

namespace {

const QString kProductName = QStringLiteral("Pellora");
const QString kAdScene = QStringLiteral("ai_success");
constexpr int kCrossFadeMs = 500;
constexpr qint64 kRatingDelayMs = 300;
constexpr qreal kButtonRadius = 16;
constexpr int kButtonHeight = 65;

// The "api_type" of the rating events: every face swap counts as a template swap there.
QString rateApiType(ResultType type) {
  switch (type) {
    case ResultType::faceSwap:
      return QStringLiteral("tem_swap");
    case ResultType::aiBaby:
      return QStringLiteral("baby");
    case ResultType::ageChanger:
      return QStringLiteral("age");
  }
  return {};
}

// The local-file test comes before the path is taken, so a missing or remote address ends the
// check without any file being examined.
bool isAnimatedFile(const std::optional<QUrl>& address) {
  return address && address->isLocalFile() &&
         platform::AnimatedImageView::isAnimatedPicture(address->toLocalFile());
}

}  // namespace

GenerationResultViewController::GenerationResultViewController(const QImage& image, std::optional<SizeType> size,
                                                               std::optional<ArtItemBean> bean, QObject* parent)
    : ZTBaseViewController(parent),
      image_(image),
      size_(size),
      bean_(std::move(bean)),
      imageView_(new platform::AnimatedImageView) {}

GenerationResultViewController::~GenerationResultViewController() = default;

QFont GenerationResultViewController::watermarkFont(const QImage& picture) {
  return Theme::font(Theme::kBlack, UIImage::watermarkFontSize(picture.deviceIndependentSize().width()));
}

void GenerationResultViewController::prepareImage(const QImage& picture, const std::optional<QUrl>& animatedPicture) {
  // Measured on the picture before the cut, so the stamp's size follows the full width: a picture
  // 1200 points wide that is cut to 800 still gets the font for 1200.
  const QFont font = watermarkFont(picture);
  QImage cut = picture;
  if (size_) {
    const QImage c = UIImage::cropped(picture, *size_);
    // A cut that yields nothing leaves the whole picture in place, so the history and the screen
    // still get a result.
    if (!c.isNull()) cut = c;
  }
  // The history keeps the cut without the stamp.
  const bool withTemplateId = bean_ && bean_->id;
  // Must run before image_ is overwritten below. Without a template id the entry stores image_ as
  // its source, and at this point that is still the picture given to the constructor. With an id,
  // the id is stored and no source picture is.
  ImageHistoryManager::shared().addHistory(
      cut, withTemplateId ? bean_->id : std::nullopt,
      withTemplateId ? std::nullopt : std::optional<QImage>(image_), bean_ ? bean_->cover_url : std::nullopt,
      bean_ ? bean_->image_url : std::nullopt, size_, bean_ ? bean_->categoryID : std::nullopt, type,
      animatedPicture ? std::optional<QString>(animatedPicture->toString()) : std::nullopt);
  QImage stamped = UIImage::addingWatermark(cut, kProductName, font, UtilsStore::themeGradientColors());
  // If stamping fails, the unstamped cut is shown rather than an empty picture.
  if (stamped.isNull()) stamped = cut;
  runRatingStep();
  image_ = stamped;
  // The history has received the address in any case; here the path is kept just for a local file
  // that really animates, and otherwise the still picture is shown.
  animatedFile_ = isAnimatedFile(animatedPicture) ? std::optional<QString>(animatedPicture->toLocalFile())
                                                  : std::nullopt;
  // Set before the refresh, because showPicture reads it to decide between the animated file and
  // the still, and whether to cut.
  prepared_ = true;
  if (isViewLoaded()) {
    // The result may have another aspect than the stand-by picture.
    viewDidLayoutSubviews();
    showPicture(true);
  }
}

// The flag is raised before the step is queued, so a second call cannot queue another one while
// the first is waiting. The configuration and the stored "already shown" mark are read when the
// step runs, not when it is queued.
void GenerationResultViewController::runRatingStep() {
  if (hasShowScore_) return;
  hasShowScore_ = true;
  const auto step = [] {
    UtilsAd::showInter(kAdScene);
    if (AppConfigMgr::shared().mConfigBean.main_score_plan && !UtilsStore::getBool(kHasShowScoreDialog, false))
      UtilsScore::showRateAlert(&UtilsScore::markShownAndRequestReview);
  };
  // Pushed already: at once; still being made (a flow that pushes on arrival): once it is
  // on its way onto the stack.
  if (navigationController())
    platform::Dispatch::main(this, step);
  else
    platform::Dispatch::after(this, kRatingDelayMs, step);
}

void GenerationResultViewController::showPicture(bool fade) {
  const int fadeMs = fade ? kCrossFadeMs : 0;
  if (prepared_ && animatedFile_) {
    imageView_->loadFile(*animatedFile_, fadeMs);
    // The animation starts once the picture has faded in.
    QPointer<platform::AnimatedImageView> view(imageView_);
    // With no fade the delay is 0. The guarded pointer covers the view being destroyed during the
    // wait.
    platform::Dispatch::after(this, fadeMs, [view] {
      if (view) view->startAnimating();
    });
    return;
  }
  // A stand-by picture is shown at the output size too; the result is cut already.
  QImage shown = image_;
  if (!prepared_ && size_) shown = UIImage::cropped(image_, *size_);
  imageView_->setImage(shown, fadeMs);
}

// The output size wins over the picture's own shape, so the frame stays the same when a result
// replaces the stand-by picture. Without a size, a 600 by 800 picture gives 0.75. An empty picture
// counts as square, which also keeps the division here and the one in the layout away from zero.
double GenerationResultViewController::shownAspect() const {
  if (size_) return aspect(*size_);
  if (image_.isNull() || image_.height() == 0) return 1.0;
  return double(image_.width()) / image_.height();
}

void GenerationResultViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  Theme::setScreenBackground(v);

  titleButton_ = makeTitleButton(QString());
  titleButton_->setParent(v);
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(); });

  scrollView_ = new platform::ScrollView(v);
  // The rating bar lies over the lower end of the scroll area, so the extra room at the bottom
  // lets the end of the picture be scrolled up from behind it.
  scrollView_->setContentInset(QMarginsF(0, 0, 0, 70));
  imageView_->setParent(scrollView_->contentView());
  imageView_->setCornerRadius(21);
  imageView_->setClipsToBounds(true);
  imageView_->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);

  feedbackBar_ = new PhotoFeedbackBar(v);
  feedbackBar_->setDelegate(this);

  saveButton_ = new platform::Button(v);
  saveButton_->setTitle(localized(QStringLiteral("save")));
  saveButton_->setTitleColor(Theme::textOnThemeColor());
  saveButton_->setTitleFont(Theme::font(Theme::kBold, 21));
  connect(saveButton_, &QAbstractButton::clicked, this, [this] { onSave(); });

  shareButton_ = new platform::Button(v);
  shareButton_->setTitle(localized(QStringLiteral("share")));
  shareButton_->setTitleColor(Theme::textColor());
  shareButton_->setTitleFont(Theme::font(Theme::kBold, 21));
  shareButton_->setContentEdgeInsets(QMarginsF(30, 20, 30, 20));
  UIButton::setBackgroundColor(shareButton_, Theme::background(), kButtonRadius, platform::Button::Normal);
  UIButton::setBackgroundColor(shareButton_, UIColor::blended(Theme::background(), Theme::textColor(), 0.1), kButtonRadius,
                               platform::Button::Highlighted);
  connect(shareButton_, &QAbstractButton::clicked, this, [this] { onShare(); });

  closeButton_ = new platform::Button(v);
  closeButton_->setImage(platform::imageNamed(QStringLiteral("closeCircular")));
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { onClose(); });

  for (QWidget* w : std::initializer_list<QWidget*>{titleButton_, scrollView_, feedbackBar_, saveButton_,
                                                     shareButton_, closeButton_})
    w->show();
  // No fade here: this is the first picture the view shows, be it the stand-by or a result
  // prepared before loading.
  showPicture(false);
  viewDidLayoutSubviews();
}

void GenerationResultViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  // prepareImage and the base class may ask for a layout at different times, so the view is only
  // looked up here and the layout stops if the page is not built.
  QWidget* v = viewIfLoaded();
  if (!v || !scrollView_) return;
  const int w = v->width();
  const int h = v->height();

  layoutTitleButton(titleButton_, v);
  closeButton_->setGeometry(w - 8 - 40, titleButton_->geometry().center().y() - 20, 40, 40);

  const int buttonsBottom = h - 14 - int(UtilsStore::bottomSafeInset());
  const int buttonsTop = buttonsBottom - kButtonHeight;
  const int shareWidth = 125;
  shareButton_->setGeometry(w - 20 - shareWidth, buttonsTop, shareWidth, kButtonHeight);
  // Takes the width left of the share button. With a view 390 wide, share starts at 245, and save
  // runs from 20 for 210, leaving a gap of 15.
  saveButton_->setGeometry(20, buttonsTop, std::max(0, shareButton_->x() - 15 - 20), kButtonHeight);

  const int scrollTop = int(UtilsStore::topBarHeight()) + 30;
  scrollView_->setGeometry(30, scrollTop, std::max(0, w - 60), std::max(0, buttonsTop - 30 - scrollTop));
  const int pictureWidth = scrollView_->width();
  // The height follows from the width: a view 390 wide leaves 330 for the picture, and an aspect
  // of 0.75 makes it 440 high. Whatever exceeds the scroll area is reached by scrolling.
  const int pictureHeight = int(std::lround(pictureWidth / shownAspect()));
  imageView_->setGeometry(0, 0, pictureWidth, pictureHeight);
  scrollView_->setContentSize(QSizeF(pictureWidth, pictureHeight));

  const int barHeight = feedbackBar_->sizeHint().height();
  feedbackBar_->setGeometry(scrollView_->x(), buttonsTop - 20 - barHeight, scrollView_->width(), barHeight);

  // The gradient frames start at the origin because they are in the button's own coordinates. They
  // are built from the sizes just set, so they have to be renewed on every layout.
  const QRectF shareFrame(QPointF(), QSizeF(shareButton_->size()));
  UIView::setGradientBorder(shareButton_, UtilsStore::themeGradientColors(), std::nullopt, shareFrame, std::nullopt,
                            1, kButtonRadius);
  const QRectF saveFrame(QPointF(), QSizeF(saveButton_->size()));
  UIView::setGradientBorder(saveButton_, UtilsStore::fadeWhiteColors(), std::nullopt, saveFrame, std::nullopt, 1,
                            kButtonRadius);
  UIButton::setGradientStyle(saveButton_, UtilsStore::themeGradientColors(), saveFrame, kButtonRadius);
}

QVariantMap GenerationResultViewController::resultParameters() const {
  QString kind;
  switch (type) {
    case ResultType::faceSwap:
      // A template bean is what tells a template swap from a custom one here; the rating events
      // make no such difference.
      kind = bean_ ? QStringLiteral("tem_swap") : QStringLiteral("cus_swap");
      break;
    case ResultType::aiBaby:
      kind = QStringLiteral("baby");
      break;
    case ResultType::ageChanger:
      kind = QStringLiteral("age");
      break;
  }
  // Missing values are sent as an empty string or 0, so every key is present in each event.
  return {
      {QStringLiteral("category"), bean_ ? bean_->categoryID.value_or(QString()) : QString()},
      {QStringLiteral("template_id"), bean_ ? bean_->id.value_or(0) : qint64(0)},
      {QStringLiteral("user_gender"), genderLabel(storedGender())},
      {QStringLiteral("user_occupation"), UtilsStore::getString(QStringLiteral("occupation"), QString())},
      {QStringLiteral("user_age"), UtilsStore::getString(QStringLiteral("userAge"), QString())},
      {QStringLiteral("type"), kind},
  };
}

// The leading :: reaches the free function; the plain name would find this member, which takes no
// argument.
void GenerationResultViewController::onBack() { ::onBack(this); }

void GenerationResultViewController::onSave() {
  // The answer comes on the platform's thread; the album write belongs to the main queue.
  const platform::BoundContext asker(this);
  platform::PhotoLibrary::requestAuthorization([this, asker](platform::AuthorizationStatus status) {
    const bool authorized =
        status == platform::AuthorizationStatus::Authorized || status == platform::AuthorizationStatus::Limited;
    platform::Dispatch::main(asker, [this, authorized] { saveAuthorized(authorized); });
  });
  // These events count the tap itself, whatever the permission answer or the save turns out to be.
  if (type == ResultType::aiBaby) FeatureLog::log(FeatureEvent::babydone_btn_download, FeatureAction::click);
  FeatureLog::log(FeatureEvent::done_photo_save, FeatureAction::click, resultParameters());
}

void GenerationResultViewController::saveAuthorized(bool authorized) {
  if (!authorized) {
    debugLog(QStringLiteral("photo library access not granted"), __FILE__, "onSave");
    UtilsAuth::showPhotoAuthAlert(this);
    return;
  }
  // Saves what the image view displays, so a still result goes out with its stamp, while the
  // history holds the unstamped cut. The interstitial call follows at once and does not wait for
  // the save to finish.
  platform::PhotoLibrary::shared().save(imageView_->displayedImage(), this,
                                        [this](const std::optional<QString>& error) { didFinishSaving(error); });
  UtilsAd::showInter(kAdScene);
}

void GenerationResultViewController::didFinishSaving(const std::optional<QString>& error) {
  if (error) {
    debugLog(QStringLiteral("save failed: ") + *error, __FILE__, "image:didFinishSavingWithError:contextInfo:");
    platform::Toast::makeToast(view(), *error, platform::Toast::kDefaultDurationMs, platform::ToastPosition::Center);
    return;
  }
  debugLog(QStringLiteral("saved"), __FILE__, "image:didFinishSavingWithError:contextInfo:");
  platform::Haptics::shared().impactOccurred(platform::ImpactStyle::Light);
  platform::Toast::makeToast(view(), localized(QStringLiteral("saved")), platform::Toast::kDefaultDurationMs,
                             platform::ToastPosition::Center);
}

void GenerationResultViewController::onShare() {
  if (type == ResultType::aiBaby) FeatureLog::log(FeatureEvent::babydone_btn_share, FeatureAction::click);
  FeatureLog::log(FeatureEvent::done_photo_share, FeatureAction::click, resultParameters());
  shareImage(this, imageView_->displayedImage());
}

// Goes through the main screen's navigation stack, not this screen's own, and does nothing if that
// is gone. Whatever is presented is dismissed first; the pop to the root follows without animation
// once that is done. Both pointers are checked again then, as either object may have been
// destroyed meanwhile.
void GenerationResultViewController::onClose() {
  IndexViewController* index = indexVC.data();
  platform::NavigationController* nav = index ? index->navigationController() : nullptr;
  if (!nav) return;
  QPointer<platform::NavigationController> navGuard(nav);
  nav->dismiss(true, [navGuard] {
    if (navGuard) navGuard->popToRootViewController(false);
    if (indexVC) UtilsAd::showInter(kAdScene);
  });
}

void GenerationResultViewController::logPhotoRate(int rate, const std::optional<QString>& feedback) {
  QVariantMap params{{QStringLiteral("api_type"), rateApiType(type)}, {QStringLiteral("rate"), rate}};
  if (feedback) params.insert(QStringLiteral("feedback"), *feedback);
  FeatureLog::log(FeatureEvent::done_btn_photorate, FeatureAction::click, params);
}

// The button's selected state gives the sign: 1 when the like is set, -1 when it is taken back.
// Favorites work the same way with 2 and -2.
void GenerationResultViewController::onLike() {
  ToastView::show(localized(QStringLiteral("feedback_like_toast")), view(), 2);
  logPhotoRate(feedbackBar_->likeButton()->isSelected() ? 1 : -1);
}

void GenerationResultViewController::onFavorite() {
  ToastView::show(localized(QStringLiteral("feedback_fav_toast")), view(), 2);
  logPhotoRate(feedbackBar_->favButton()->isSelected() ? 2 : -2);
}

// Both paths report rate 0. Taking the dislike back logs it at once without a text; setting it
// opens the comment card, and the event is logged when the card hands over its text.
void GenerationResultViewController::onUnlike() {
  if (!feedbackBar_->unlikeButton()->isSelected()) {
    logPhotoRate(0);
    return;
  }
  feedbackCard_ = PhotoFeedbackPopupView::showIn(
      view(), platform::bound(this, [this](const QString& text) { logPhotoRate(0, text); }));
}
