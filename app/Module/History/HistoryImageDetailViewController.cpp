/*
 * Shows one history picture and offers to save, share, delete or repeat it. viewDidLoad builds and
 * lays out the parts, then loadPicture chooses between the stored picture, a web address and a
 * cached file; the last two fall back to the stored one on failure. Whichever source succeeds
 * passes its aspect ratio to pin, which runs the layout again, as the image view has no height
 * until then. Saving and sharing take what the image view shows at that moment. `historyImage` is
 * used unchecked throughout, so it must not be null.
 */
#include "Module/History/HistoryImageDetailViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "API/ArtItemBean.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIImageExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/UtilsAuth.h"
#include "Common/Utils/UtilsImageLoader.h"
#include "Common/View/Theme.h"
#include "Core/DebugLog.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Baby/BabyFaceViewController.h"
#include "Module/Custom/CustomizeSelectPhotoViewController.h"
#include "Module/History/HistoryDeleteAlert.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/Haptics.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/media/WebImage.h"
#include "platform/ui/AnimatedImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toast.h"

namespace {

constexpr int kActionSide = 64;
constexpr int kActionSpacing = 20;
constexpr int kConfirmHeight = 65;
constexpr qreal kConfirmRadius = 16;
// The action row lies over the lowest 64 of the scroll view, so this inset lets the end of the
// picture scroll 50 clear of it.
constexpr qreal kBottomContentInset = 114;

// A round button of the action row: the picture on a faint white disc.
platform::Button* makeActionButton(const QString& image, QWidget* parent) {
  auto* b = new platform::Button(parent);
  b->setImage(platform::imageNamed(image));
  const QImage disc = UIImage::imageWithColor(Theme::textColor(0.15), QSizeF(kActionSide, kActionSide), kActionSide / 2.0);
  // The margins are half of kActionSide and have to change with it.
  b->setBackgroundImage(disc, platform::Button::Normal, QMarginsF(32, 32, 32, 32));
  b->setAdjustsImageWhenHighlighted(false);
  return b;
}

// Canonical paths have links and ".." resolved, so the comparison is between real locations; a
// path that doesn't exist resolves to an empty string and counts as outside. The added slash keeps
// a sibling out: "/data/cache2/a.gif" starts with "/data/cache" but not with "/data/cache/".
bool isInside(const QString& path, const QString& folder) {
  const QString file = QFileInfo(path).canonicalFilePath();
  const QString dir = QFileInfo(folder).canonicalFilePath();
  if (file.isEmpty() || dir.isEmpty()) return false;
  return file.startsWith(dir + QLatin1Char('/'));
}

}  // namespace

HistoryImageDetailViewController::HistoryImageDetailViewController(std::shared_ptr<ImageHistory> record,
                                                                   QObject* parent)
    : ZTBaseViewController(parent), historyImage(std::move(record)), imageView_(new platform::AnimatedImageView) {}

HistoryImageDetailViewController::~HistoryImageDetailViewController() = default;

// A web address is tried first, then a local file; empty text and whatever fits neither give a
// default source.
HistoryImageDetailViewController::PictureSource HistoryImageDetailViewController::pictureSource(
    const std::optional<QString>& gif_url, const QString& imageCacheDir) {
  const QString text = gif_url.value_or(QString());
  if (text.isEmpty()) return {};
  if (const std::optional<QUrl> web = UtilsImageLoader::webUrl(text)) return {PictureSource::Kind::Web, web->toString()};
  // The age change keeps its animated result as a file of the image loader's cache and
  // records that file's address; no other file is read.
  const QUrl url(text, QUrl::StrictMode);
  const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
  if (path.isEmpty() || !QFileInfo(path).isFile() || !isInside(path, imageCacheDir)) return {};
  // Hands on the resolved path, the same one isInside compared, rather than the text from the
  // record.
  return {PictureSource::Kind::CachedFile, QFileInfo(path).canonicalFilePath()};
}

// The recorded size wins over the picture's own. Without it, a picture of 600 x 800 at width 300
// gives 300 * 800 / 600 = 400, and a null picture gives 0.
qreal HistoryImageDetailViewController::imageHeight(qreal width, std::optional<SizeType> size, const QImage& picture) {
  if (size) return width / aspect(*size);
  if (picture.isNull() || picture.width() == 0) return 0;
  return width * picture.height() / picture.width();
}

void HistoryImageDetailViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  Theme::setScreenBackground(v);

  titleButton_ = makeTitleButton(QString());
  titleButton_->setParent(v);
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(); });

  scrollView_ = new platform::ScrollView(v);
  scrollView_->setContentInset(QMarginsF(0, 0, 0, kBottomContentInset));
  imageView_->setParent(scrollView_->contentView());
  imageView_->setCornerRadius(21);
  imageView_->setClipsToBounds(true);
  imageView_->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
  // Changing the parent hides a widget, so it has to be shown explicitly.
  imageView_->show();

  // Created after the scroll view, so the row draws on top of the picture that scrolls beneath it.
  saveButton_ = makeActionButton(QStringLiteral("downloadSelected"), v);
  shareButton_ = makeActionButton(QStringLiteral("shareGreen"), v);
  deleteButton_ = makeActionButton(QStringLiteral("deleteSelected"), v);
  connect(saveButton_, &QAbstractButton::clicked, this, [this] { onSave(); });
  connect(shareButton_, &QAbstractButton::clicked, this, [this] { onShare(); });
  connect(deleteButton_, &QAbstractButton::clicked, this, [this] { onDelete(); });

  confirmButton_ = new platform::Button(v);
  confirmButton_->setTitle(localized(QStringLiteral("swap_again")));
  confirmButton_->setTitleColor(Theme::textOnThemeColor());
  confirmButton_->setTitleFont(Theme::font(Theme::kBold, 21));
  connect(confirmButton_, &QAbstractButton::clicked, this, [this] { onConfirm(); });

  // Widgets added to a parent that is already visible stay hidden until shown.
  for (QWidget* w : std::initializer_list<QWidget*>{titleButton_, scrollView_, saveButton_, shareButton_,
                                                     deleteButton_, confirmButton_})
    w->show();
  viewDidLayoutSubviews();
  // Comes last because a cached file is loaded right here, and pin then needs the parts in place.
  loadPicture();
}

void HistoryImageDetailViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  QWidget* v = viewIfLoaded();
  if (!v || !scrollView_) return;
  const int w = v->width();
  const int h = v->height();
  layoutTitleButton(titleButton_, v);

  const int confirmWidth = std::max(0, w - 40);
  // On a view 844 high with a bottom extra of 34 the button's top is 844 - 44 - 65 = 735, and the
  // action row below starts at 735 - 20 - 64 = 651.
  const int confirmTop = h - int(10 + UtilsStore::bottomExtra()) - kConfirmHeight;
  confirmButton_->setGeometry(20, confirmTop, confirmWidth, kConfirmHeight);
  const QRectF confirmFrame(0, 0, confirmWidth, kConfirmHeight);
  // The gradient and the border are made for a fixed rectangle, so they are applied again on each
  // layout to follow the width.
  UIButton::setGradientStyle(confirmButton_, UtilsStore::themeGradientColors(), confirmFrame, kConfirmRadius);
  UIView::setGradientBorder(confirmButton_, UtilsStore::fadeWhiteColors(), std::nullopt, confirmFrame, std::nullopt, 1,
                            kConfirmRadius);

  const int rowWidth = 3 * kActionSide + 2 * kActionSpacing;
  const int rowTop = confirmTop - 20 - kActionSide;
  // The row is 3 * 64 + 2 * 20 = 232 wide, so on a view 390 wide it starts at 79.
  int x = (w - rowWidth) / 2;
  for (platform::Button* b : {saveButton_, shareButton_, deleteButton_}) {
    b->setGeometry(x, rowTop, kActionSide, kActionSide);
    x += kActionSide + kActionSpacing;
  }

  const int scrollTop = int(UtilsStore::topBarHeight()) + 15;
  scrollView_->setGeometry(30, scrollTop, std::max(0, w - 60), std::max(0, confirmTop - 20 - scrollTop));
  const int pictureWidth = scrollView_->width();
  // A ratio of 0.75 at a width of 330 gives a height of 440. Until pin has run, or for a ratio
  // that isn't positive, the height is 0.
  const int pictureHeight = aspect_ && *aspect_ > 0 ? int(std::lround(pictureWidth / *aspect_)) : 0;
  imageView_->setGeometry(0, 0, pictureWidth, pictureHeight);
  scrollView_->setContentSize(QSizeF(pictureWidth, pictureHeight));
}

void HistoryImageDetailViewController::loadPicture() {
  const PictureSource source = pictureSource(historyImage->gif_url, UtilsImageLoader::shared().cacheDir());
  switch (source.kind) {
    case PictureSource::Kind::Stored: showStoredPicture(); return;
    case PictureSource::Kind::Web: showWebPicture(source.address); return;
    case PictureSource::Kind::CachedFile: showCachedFile(source.address); return;
  }
}

void HistoryImageDetailViewController::showStoredPicture() {
  ImageHistoryManager::shared().loadImage(historyImage, this, [this](const std::optional<QImage>& picture) {
    if (!picture) return;  // the area stays empty; the buttons remain
    const std::optional<SizeType> size = historyImage->size;
    const QSizeF points = picture->deviceIndependentSize();
    // The recorded size decides the ratio when there is one; the floor of 1 on the height avoids a
    // division by zero.
    pin(size ? aspect(*size) : points.width() / std::max<qreal>(1, points.height()));
    // The image view receives the result of appWatermarked, so saving and sharing, which read the
    // view, pass on that version.
    imageView_->setImage(UIImage::appWatermarked(*picture, size));
  });
}

void HistoryImageDetailViewController::showWebPicture(const QString& address) {
  platform::WebImageManager& images = platform::WebImageManager::shared();
  const QUrl url(address);
  images.setImage(imageView_, url, nullptr, platform::WebImageOptions{}, [this, url](const platform::WebImageResult& r) {
    // A null image is how a failed load shows up here.
    if (r.image.isNull()) {
      showStoredPicture();
      return;
    }
    const QSizeF points = r.image.deviceIndependentSize();
    pin(points.width() / std::max<qreal>(1, points.height()));
    // The facility keeps the original's own bytes: an animated picture plays from there.
    const QString original = platform::WebImageManager::shared().diskPath(url);
    // A still picture keeps the image already set; only an animated one is loaded again from its
    // file.
    if (platform::AnimatedImageView::isAnimatedPicture(original) && imageView_->loadFile(original))
      imageView_->startAnimating();
  });
  imageView_->startAnimating();
}

void HistoryImageDetailViewController::showCachedFile(const QString& path) {
  if (!imageView_->loadFile(path)) {
    showStoredPicture();
    return;
  }
  // Read after loadFile, since the ratio comes from the image the view now holds.
  const QSizeF points = imageView_->image().deviceIndependentSize();
  pin(points.width() / std::max<qreal>(1, points.height()));
  imageView_->startAnimating();
}

// Stores the width-to-height ratio and lays out at once, which gives the image view its height.
void HistoryImageDetailViewController::pin(qreal a) {
  aspect_ = a;
  viewDidLayoutSubviews();
}

// Without the leading :: the name would find this member, which takes no argument, and the call
// wouldn't compile.
void HistoryImageDetailViewController::onBack() { ::onBack(this); }

void HistoryImageDetailViewController::onSave() {
  FeatureLog::log(FeatureEvent::history_save, FeatureAction::click);
  const platform::BoundContext asker(this);
  platform::PhotoLibrary::shared().requestAuthorizationWithoutAccessLevel(
      [this, asker](platform::AuthorizationStatus status) {
        // The reply is passed to the main thread, because saveAuthorized shows alerts and reads
        // widgets; `asker` ties that step to this screen.
        platform::Dispatch::main(asker, [this, status] { saveAuthorized(status); });
      });
}

void HistoryImageDetailViewController::saveAuthorized(platform::AuthorizationStatus status) {
  // Limited access is enough for saving. With another status the attempt ends at the alert, and
  // the user has to tap save again.
  if (status != platform::AuthorizationStatus::Authorized && status != platform::AuthorizationStatus::Limited) {
    UtilsAuth::showPhotoAuthAlert(this);
    return;
  }
  // A QImage holds a single picture, so an animated result is saved as a still.
  const QImage shown = imageView_->displayedImage();
  if (shown.isNull()) return;  // nothing to save before a picture is shown
  platform::PhotoLibrary::shared().save(shown, this,
                                        [this](const std::optional<QString>& error) { didFinishSaving(error); });
}

void HistoryImageDetailViewController::didFinishSaving(const std::optional<QString>& error) {
  if (error) {
    debugLog(QStringLiteral("save failed: ") + *error, __FILE__, "image:didFinishSavingWithError:contextInfo:");
    platform::Toast::makeToast(view(), *error, platform::Toast::kDefaultDurationMs, platform::ToastPosition::Center);
    return;
  }
  platform::Haptics::shared().impactOccurred(platform::ImpactStyle::Light);
  platform::Toast::makeToast(view(), localized(QStringLiteral("saved")), platform::Toast::kDefaultDurationMs,
                             platform::ToastPosition::Center);
}

void HistoryImageDetailViewController::onShare() { shareImage(this, imageView_->displayedImage()); }

void HistoryImageDetailViewController::onDelete() {
  FeatureLog::log(FeatureEvent::history_delete, FeatureAction::click);
  // Capturing a bare `this` works because the alert checks that its presenter, this same screen,
  // still exists before it runs the callback.
  presentHistoryDeleteAlert(this, [this] { deleteRecord(); });
}

// Removes the record, persists the shorter list and only then starts deleting the files, so an
// interruption in between leaves stray files rather than a record without its picture.
// `historyImage` keeps the record alive after it has left the list.
void HistoryImageDetailViewController::deleteRecord() {
  ImageHistoryManager& store = ImageHistoryManager::shared();
  const QString name = historyImage->imageName;
  // Matches by image name, not by pointer, so another record object with the same name goes as
  // well.
  store.list.removeIf([&name](const std::shared_ptr<ImageHistory>& r) { return r->imageName == name; });
  store.saveStore();
  store.deleteFilesInBackground(historyImage);
  // Told before onBack, so the owner can update itself before this screen starts to leave.
  if (onDeleteHandler) onDeleteHandler();
  platform::Haptics::shared().impactOccurred(platform::ImpactStyle::Heavy);
  onBack();
}

void HistoryImageDetailViewController::onConfirm() { swapAgain(); }

// Opens the screen that fits the record's result type; a record without a type does nothing.
void HistoryImageDetailViewController::swapAgain() {
  const ImageHistory& r = *historyImage;
  if (!r.type) return;
  platform::NavigationController* nav = navigationController();
  // Takes over the controller: it is pushed, or deleted when there is no navigation controller.
  // The pointer must not be used after this call, so its fields are set beforehand.
  const auto push = [nav](platform::ViewController* vc) {
    if (nav)
      nav->pushViewController(vc, true);
    else
      delete vc;
  };
  switch (*r.type) {
    case ResultType::faceSwap: {
      // A record with both a template id and a size reopens that template. If either is missing,
      // the swap is repeated from the stored template image instead.
      if (r.templateID && r.size) {
        auto* vc = new SelectPhotoViewController;
        ArtItemBean bean;
        bean.id = r.templateID;
        bean.cover_url = r.cover_url;
        bean.image_url = r.image_url;
        vc->artItemBean = bean;
        vc->size = *r.size;
        push(vc);
        FeatureLog::log(FeatureEvent::history_swapagain, FeatureAction::click,
                        {{QStringLiteral("template_id"), *r.templateID},
                         {QStringLiteral("category"), r.categoryID.value_or(QString())}});
        return;
      }
      const std::optional<QImage> target = ImageHistoryManager::shared().templateImage(historyImage);
      // Without that image there is nothing to swap into, so no screen opens and no event is
      // logged.
      if (!target) return;
      FeatureLog::log(FeatureEvent::history_swapagain, FeatureAction::click);
      FeatureLog::log(FeatureEvent::history_customize, FeatureAction::click);
      auto* vc = new CustomizeSelectPhotoViewController;
      vc->targetImage = target;
      push(vc);
      return;
    }
    // Baby and age results start over with an empty screen; nothing from the record is handed on.
    case ResultType::aiBaby:
      push(new BabyFaceViewController);
      return;
    case ResultType::ageChanger:
      push(new AIAgeChangerViewController);
      return;
  }
}
