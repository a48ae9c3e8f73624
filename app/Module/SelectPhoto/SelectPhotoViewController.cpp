/*
 * Builds the template face-swap screen and carries the user from the template picture to a running
 * job. viewDidLoad creates the views once and viewDidLayoutSubviews computes their frames, so it
 * can run again whenever the size changes. A tap on the button goes through selectPhoto, the
 * permission check and the picker to onPhotoPicked, which holds the photo until the questionnaire
 * step lets startJob pass it to poller_. artItemBean and size feed the picture, the layout and the
 * job's policy, so they have to be set before the view loads. waitingForQuestionnaire_ and the
 * poller's running state together keep it to one photo at a time.
 */
#include "Module/SelectPhoto/SelectPhotoViewController.h"

#include <QLabel>

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIImageViewExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/FavoritesManager.h"
#include "Common/Utils/UtilsAuth.h"
#include "Common/View/LoadingView.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "Module/SelectPhoto/View/TipItemView.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

namespace {

const QString kAdScene = QStringLiteral("select_click");
constexpr int kTipCount = 5;
// Shared equally by the kTipCount rows: 320 / 5 gives each row 64 points. Changing either constant
// moves every row.
constexpr int kStackHeight = 320;
constexpr int kButtonHeight = 65;
constexpr qreal kButtonRadius = 16;
constexpr qreal kPictureRadius = 21;

}  // namespace

// The poller needs a policy from the start, but the opener has not set size or artItemBean yet.
// This square policy without a template holds the place until startJob sets the real one.
SelectPhotoViewController::SelectPhotoViewController(QObject* parent)
    : ZTBaseViewController(parent), poller_(JobPolicy::templateSwap(SizeType::size_1_1, std::nullopt), this) {}

SelectPhotoViewController::~SelectPhotoViewController() = default;

LoadingView* SelectPhotoViewController::loadingView() {
  // Asking for the view loads it if necessary, which runs viewDidLoad and creates loadingView_.
  // Without this, showLoading or hideLoading on a screen not yet loaded would go through a null
  // pointer.
  view();
  return loadingView_;
}

void SelectPhotoViewController::showLoading() { loadingView()->show(); }
void SelectPhotoViewController::hideLoading() { loadingView()->hide(); }

void SelectPhotoViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();

  titleButton_ = makeTitleButton(localized(QStringLiteral("select_photo")));
  titleButton_->setParent(v);
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(this); });

  scrollView_ = new platform::ScrollView(v);
  contentView_ = scrollView_->contentView();

  ivMain_ = new platform::ImageView(contentView_);
  ivMain_->setCornerRadius(kPictureRadius);
  ivMain_->setClipsToBounds(true);
  ivMain_->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);

  favoriteButton_ = new platform::Button(ivMain_);
  favoriteButton_->setImage(platform::imageNamed(QStringLiteral("favorNormal")), platform::Button::Normal);
  favoriteButton_->setImage(platform::imageNamed(QStringLiteral("favorSelected")), platform::Button::Selected);
  // The button's first state comes from the favourites list, matched by template id. A template
  // without an id starts unselected, and toggleFavorite ignores clicks for it.
  bool favourite = false;
  if (artItemBean && artItemBean->id)
    for (const auto& f : FavoritesManager::shared().list)
      if (f && f->templateID == *artItemBean->id) favourite = true;
  favoriteButton_->setSelected(favourite);
  connect(favoriteButton_, &QAbstractButton::clicked, this, [this] { onFavorite(); });

  tvTips_ = new QLabel(contentView_);
  tvTips_->setTextFormat(Qt::RichText);
  tvTips_->setWordWrap(true);
  tvTips_->setFont(Theme::font(Theme::kBlack, 18));
  // The heading is ours ("#" and a localised word), escaped all the same.
  tvTips_->setText(QStringLiteral("<span style=\"color:%1\">#</span><span style=\"color:%2\">%3</span>")
                       .arg(Theme::themeGreen().name(), Theme::textColor().name(),
                            localized(QStringLiteral("tips")).toHtmlEscaped()));

  stack_ = new QWidget(contentView_);
  for (int i = 1; i <= kTipCount; ++i) tipItems_ << new TipItemView(i, stack_);

  btSelectPhoto_ = makeTextButton(localized(QStringLiteral("select_photo")), Theme::font(Theme::kBold, 21),
                                            Theme::textOnThemeColor());
  btSelectPhoto_->setParent(v);
  UIButton::custom_button_addWithAction(btSelectPhoto_, platform::bound(this, [this] { selectPhoto(); }), 64);

  // Created after the other children of the view, so Qt stacks it above them and it can cover the
  // whole screen's controls.
  loadingView_ = new LoadingView(v);
  // Going back from the overlay lets the job go: the screen leaves as its Back button leaves it.
  loadingView_->closeHandler = platform::bound(this, [this] {
    hideLoading();
    poller_.letGo(this);
    onBack(this);
  });

  // Qt keeps a child hidden when it joins a parent that is already visible, so these are shown
  // explicitly. The loading overlay is left out of the list because showLoading decides when it
  // appears.
  for (QWidget* w : std::initializer_list<QWidget*>{titleButton_, scrollView_, btSelectPhoto_}) w->show();
  viewDidLayoutSubviews();

  if (artItemBean) {
    // The same width as pictureWidth in viewDidLayoutSubviews, so the image is requested at the
    // size it is displayed in. Keep the two margins of 60 equal.
    const qreal w = UtilsStore::screenWidth() - 60;
    UIImageView::loadImage(ivMain_, artItemBean->image_url, size, true, kPictureRadius,
                           QSizeF(w, w / aspect(size)));
  }
}

void SelectPhotoViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  QWidget* v = viewIfLoaded();
  // A layout pass can come before viewDidLoad has made the views; there is nothing to place then.
  if (!v || !scrollView_) return;
  const int w = v->width();
  const int h = v->height();

  layoutTitleButton(titleButton_, v);

  // The button is placed from the bottom up, since the scroll area above it takes whatever height
  // is left. With a view 800 high its top is 800 - 50 - 65 = 685.
  const int buttonTop = h - 50 - kButtonHeight;
  btSelectPhoto_->setGeometry(20, buttonTop, std::max(0, w - 40), kButtonHeight);
  const QRectF buttonFrame(0, 0, UtilsStore::screenWidth() - 40, kButtonHeight);
  UIButton::setGradientStyle(btSelectPhoto_, UtilsStore::themeGradientColors(), buttonFrame, kButtonRadius);
  UIView::setGradientBorder(btSelectPhoto_, UtilsStore::fadeWhiteColors(), std::nullopt, buttonFrame, std::nullopt, 1,
                            kButtonRadius);

  const int scrollTop = int(UtilsStore::topBarHeight());
  scrollView_->setGeometry(0, scrollTop, w, std::max(0, buttonTop - scrollTop));

  // The width comes from the screen and the height from the chosen output aspect. On a screen 390
  // wide the picture is 330 wide, and an aspect value of 1 makes it 330 high as well.
  const int pictureWidth = std::max(0, int(UtilsStore::screenWidth()) - 60);
  const int pictureHeight = int(std::lround(pictureWidth / aspect(size)));
  ivMain_->setGeometry((w - pictureWidth) / 2, 40, pictureWidth, pictureHeight);
  const QSize fav = favoriteButton_->sizeHint();
  // Coordinates are relative to ivMain_, the button's parent, which puts it in the picture's top
  // right corner.
  favoriteButton_->setGeometry(pictureWidth - fav.width(), 0, fav.width(), fav.height());

  const int tipsWidth = std::max(0, w - 40);
  // QLabel answers -1 when its height does not depend on the width; the size hint is used in that
  // case.
  const int tipsHeight = tvTips_->heightForWidth(tipsWidth) > 0 ? tvTips_->heightForWidth(tipsWidth)
                                                                 : tvTips_->sizeHint().height();
  // QRect::bottom() is the last row inside the rectangle, so the 1 added gives the true lower
  // edge. The 30 after it is the gap.
  tvTips_->setGeometry(20, ivMain_->geometry().bottom() + 1 + 30, tipsWidth, tipsHeight);

  // Five rows spread evenly over the stack's height, each centred in its share.
  const int stackTop = tvTips_->geometry().bottom() + 1 + 28;
  stack_->setGeometry(20, stackTop, tipsWidth, kStackHeight);
  const int share = kStackHeight / kTipCount;
  for (int i = 0; i < tipItems_.size(); ++i)
    tipItems_[i]->setGeometry(0, i * share + (share - TipItemView::kHeight) / 2, tipsWidth, TipItemView::kHeight);

  // The scrollable height follows from the last row's edge plus a margin, so it has to be computed
  // after everything above has been placed.
  const int contentHeight = stack_->geometry().bottom() + 1 + 30;
  contentView_->resize(w, contentHeight);
  scrollView_->setContentSize(QSizeF(w, contentHeight));
}

// Besides the id, the picture must have arrived, because startJob gives it to the result screen as
// the stand-by image. A true answer also makes it valid for selectPhoto to dereference artItemBean
// and its id.
bool SelectPhotoViewController::templateReady() const {
  return artItemBean && artItemBean->id && ivMain_ && !ivMain_->image().isNull();
}

void SelectPhotoViewController::selectPhoto() {
  if (!templateReady()) return;
  FeatureLog::log(FeatureEvent::template_selectphoto, FeatureAction::click,
                  {{QStringLiteral("category"), artItemBean->categoryID.value_or(QString())},
                   {QStringLiteral("template_id"), QString::number(*artItemBean->id)}});
  // Full access: the interstitial, then the picker in a sheet of its own; not asked yet:
  // the same once the user says yes; anything else: the access alert.
  // The picker hands its photo over only while this screen lives.
  const auto interstitial = [] { UtilsAd::showInter(kAdScene); };
  const auto picked = [this](const QImage& photo) { onPhotoPicked(photo); };
  using Status = platform::AuthorizationStatus;
  switch (platform::MediaAuthorization::shared().status(platform::MediaKind::Photos)) {
    case Status::Authorized:
      onPhotoAuthStatusOpenPicker(this, Status::Authorized, interstitial, picked);
      break;
    case Status::NotDetermined: {
      // Made on the main thread while the screen exists. The permission callback passes it to
      // Dispatch::main and does not touch the screen itself.
      const platform::BoundContext asker(this);
      UtilsAuth::requestPhotoAccessDeferred([asker, this, interstitial, picked](Status status) {
        // The answer comes on the platform's thread: the screen is looked at on the main queue.
        platform::Dispatch::main(asker, [this, status, interstitial, picked] {
          // Refusals come this way too: the function shows the access alert for any status other
          // than Authorized.
          onPhotoAuthStatusOpenPicker(this, status, interstitial, picked);
        });
      });
      break;
    }
    default:
      UtilsAuth::showPhotoAuthAlert(this);
      break;
  }
}

void SelectPhotoViewController::onPhotoPicked(const QImage& photo) {
  // One photo at a time: a second hand-over while the first waits or runs is not a job.
  if (waitingForQuestionnaire_ || poller_.isRunning()) return;
  // Set before the call because the continuation may run inside it, when the questionnaire was
  // already shown earlier. Set afterwards, the flag would stay true and block every later photo.
  waitingForQuestionnaire_ = true;
  showUserProfilePopupIfNeeded(this, [this, photo] {
    waitingForQuestionnaire_ = false;
    startJob(photo);
  });
}

void SelectPhotoViewController::startJob(const QImage& photo) {
  // The policy is made anew for each job from the current size and template, and has to be in
  // place before upload starts the work.
  poller_.setPolicy(JobPolicy::templateSwap(size, artItemBean));
  poller_.setDelegate(this);
  poller_.type = API::TaskCreateType::faceSwap;
  poller_.monitorCount = 0;
  // Zero is sent when there is no template or it has no id.
  const qint64 templateId = artItemBean && artItemBean->id ? *artItemBean->id : 0;
  // The result screen opens at creation with the template picture until the result comes.
  const QImage standBy = artItemBean && ivMain_ ? ivMain_->image() : QImage();
  poller_.upload(API::TaskCreateType::faceSwap, photo, templateId, std::nullopt, std::nullopt, std::nullopt, standBy);
}

void SelectPhotoViewController::onFavorite() { toggleFavorite(); }

void SelectPhotoViewController::toggleFavorite() {
  if (!artItemBean || !artItemBean->id || !favoriteButton_) return;
  // The button's selected state decides between removing and adding, and is flipped only after the
  // list has been updated, so the two stay in step.
  if (favoriteButton_->isSelected())
    FavoritesManager::shared().remove(*artItemBean->id);
  else
    FavoritesManager::shared().add(*artItemBean->id, artItemBean->cover_url, artItemBean->image_url,
                                   artItemBean->categoryID);
  favoriteButton_->setSelected(!favoriteButton_->isSelected());
}
