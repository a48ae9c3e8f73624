/*
 * Shows a sheet with a grid of the library's photos behind a camera tile, and gives the caller one
 * photo in which a face was found. A tapped photo is loaded at screen size and checked for a face;
 * if one is found, it is kept in image_ until the button sends it on. A camera picture takes the
 * same check but goes on by itself once the camera has closed. Both ways end in handOver, which
 * dismisses the sheet before calling didSelectedImage. Answers arrive late, so closing_, the
 * selection_ counter and the photo's cache key decide whether one still counts.
 */
#include "Module/SelectPhoto/ImagePickerViewController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/UtilsAuth.h"
#include "Common/View/Theme.h"
#include "Core/DebugLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/SelectPhoto/View/ImagePickerCell.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/Camera.h"
#include "platform/media/CameraPickerController.h"
#include "platform/media/FaceDetector.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"

using namespace platform;

namespace {

constexpr qreal kSheetTopGap = 292;     // the sheet leaves this much of the screen above it
constexpr qreal kPanelCornerRadius = 21;
constexpr qreal kBottomBarHeight = 94;  // above the bottom safe inset
constexpr qreal kButtonHeight = 65;
constexpr qreal kButtonCornerRadius = 16;
constexpr qreal kGridSpacing = 12;
constexpr qreal kGridSideInset = 20;

// Read from the screen each time, so the presentation and the layout work from one value: a screen
// 844 points high gives a sheet of 552.
qreal sheetHeight() { return UtilsStore::screenHeight() - kSheetTopGap; }

// The panel: the sheet's dark background with its top corners rounded.
class PanelView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath path;
    // The shape reaches one corner radius below the widget and the clip cuts that part off, which
    // leaves the bottom corners square: a panel 552 high is drawn as 573.
    path.addRoundedRect(r.adjusted(0, 0, 0, kPanelCornerRadius), kPanelCornerRadius, kPanelCornerRadius);
    p.setClipRect(r);
    p.fillPath(path, Theme::sheetBackground());
  }
};

QColor clear() { return Theme::dimColor(0); }

QString describe(const QVariantMap& info) {
  if (info.isEmpty()) return QStringLiteral("success");
  QStringList parts;
  for (auto it = info.cbegin(); it != info.cend(); ++it) parts << it.key() + QStringLiteral(": ") + it.value().toString();
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

// The picker's root view: transparent above the panel, where a touch that ends closes the
// sheet, as a tap on the dimmed backdrop would.
class ImagePickerViewController::RootView : public QWidget {
 public:
  explicit RootView(ImagePickerViewController* owner) : owner_(owner) {}

 protected:
  // The press has to be accepted, or Qt would offer it to the parent and the matching release
  // would not come here.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    const QPoint p = e->position().toPoint();
    if (rect().contains(p) && owner_->containerView_ && !owner_->containerView_->geometry().contains(p))
      owner_->touchEndedOutsidePanel();
  }

 private:
  ImagePickerViewController* owner_;
};

// ---- View model ---------------------------------------------------------------------------

ImagePickerViewModel::~ImagePickerViewModel() { debugLog(QStringLiteral("deinit")); }

QList<PhotoAsset> ImagePickerViewModel::loadAssets() { return PhotoLibrary::shared().fetchAssets(); }

// ---- Picker ---------------------------------------------------------------------------------

ImagePickerViewController::ImagePickerViewController(QObject* parent) : ViewController(parent) {
  setTransitioningDelegate(&customTransitioningDelegate);
  setModalPresentationStyle(ModalPresentationStyle::Custom);
  customTransitioningDelegate.containerViewHeight = [] { return sheetHeight(); };
}

ImagePickerViewController::~ImagePickerViewController() {
  debugLog(QStringLiteral("deinit"));
  // The observer is registered in viewDidLoad, so there is nothing to take back if the view was
  // never loaded.
  if (isViewLoaded()) PhotoLibrary::shared().unregisterChangeObserver(this);
  if (imageRequestID_) ImageManager::defaultManager().cancelImageRequest(*imageRequestID_);
  imageManager_.stopCachingImagesForAllAssets();
}

ImagePickerViewModel& ImagePickerViewController::viewModel() {
  if (!viewModel_) viewModel_ = std::make_unique<ImagePickerViewModel>();
  return *viewModel_;
}

qreal ImagePickerViewController::itemSide() {
  // Three cells to a row. The 30 is a little more than the two gaps of 12 need, which leaves room
  // for rounding: at 390 wide the side is (390 - 40 - 30) / 3 = 106.7, and 3 cells with their gaps
  // take 344 of the 350 available.
  return (UtilsStore::screenWidth() - 2 * kGridSideInset - 30) / 3;
}

QSize ImagePickerViewController::thumbnailPixelSize() {
  // Points times scale: 106.7 at scale 3 gives 320 pixels. Requesting a thumbnail and stopping its
  // caching must use the same size, so both take it from here.
  const int side = qRound(itemSide() * UtilsStore::screenScale());
  return QSize(side, side);
}

platform::CollectionView* ImagePickerViewController::collectionView() {
  // The accessors call view() first, because it loads the view and with it runs viewDidLoad, which
  // makes the subviews.
  view();
  return collectionView_;
}
platform::Button* ImagePickerViewController::selectedButton() {
  view();
  return selectedButton_;
}
platform::Button* ImagePickerViewController::closeButton() {
  view();
  return closeButton_;
}
QWidget* ImagePickerViewController::containerView() {
  view();
  return containerView_;
}
QLabel* ImagePickerViewController::titleLabel() {
  view();
  return titleLabel_;
}
platform::ActivityIndicatorView* ImagePickerViewController::indicatorView() {
  view();
  return indicatorView_;
}

void ImagePickerViewController::loadView() {
  // Transparent: the presentation's dimmed backdrop shows above the panel.
  setView(new RootView(this));
}

void ImagePickerViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  QWidget* root = view();
  PhotoLibrary::shared().registerChangeObserver(this);

  containerView_ = new PanelView(root);

  titleLabel_ = new QLabel(containerView_);
  const QFont titleFont = Theme::font(Theme::kBold, 24);
  AttributedString title(localized(QStringLiteral("select")) + QLatin1Char(' '),
                         TextAttributes{titleFont, Theme::textColor(), std::nullopt});
  title.append(localized(QStringLiteral("photo")), TextAttributes{titleFont, Theme::themeGreen(), std::nullopt});
  setAttributedText(titleLabel_, title);
  titleLabel_->adjustSize();

  closeButton_ = new Button(containerView_);
  closeButton_->setImage(imageNamed(QStringLiteral("closeCircular")));
  closeButton_->setFocusPolicy(Qt::NoFocus);
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { onDismiss(); });

  auto* layout = new CollectionViewFlowLayout;
  layout->setScrollDirection(CollectionViewFlowLayout::ScrollDirection::Vertical);
  layout->setItemSize(QSizeF(itemSide(), itemSide()));
  layout->setMinimumLineSpacing(kGridSpacing);
  layout->setMinimumInteritemSpacing(kGridSpacing);
  collectionView_ = new CollectionView(layout, containerView_);
  // The last row can be scrolled clear of the bottom bar, which lies over the grid: with a safe
  // inset of 34 the bar is 128 high and the inset 138.
  collectionView_->setContentInset(
      QMarginsF(kGridSideInset, 0, kGridSideInset, UtilsStore::bottomSafeInset() + kBottomBarHeight + 10));
  collectionView_->registerCell<ImagePickerCell>(kPhotoCellIdentifier);
  collectionView_->registerCell<ImageTakePhotoCell>(kCameraCellIdentifier);
  collectionView_->setDelegate(this);
  collectionView_->setDataSource(this);

  // A child of the root made after the panel, so Qt stacks it above the grid.
  bottomBar_ = new QWidget(root);
  selectedButton_ = new Button(bottomBar_);
  selectedButton_->setTitle(localized(QStringLiteral("select")));
  selectedButton_->setTitleColor(Theme::textOnThemeColor());
  selectedButton_->setTitleFont(Theme::font(Theme::kBold, 21));
  selectedButton_->setFocusPolicy(Qt::NoFocus);
  selectedButton_->setEnabled(false);
  connect(selectedButton_, &QAbstractButton::clicked, this, [this] { onUpload(); });

  indicatorView_ = new ActivityIndicatorView(ActivityIndicatorView::Style::Medium, containerView_);
  indicatorView_->setColor(Theme::textColor());
  indicatorView_->startAnimating();

  // Laid out, and its gradient pictures made, once the presentation gives the view its size.

  const BoundContext context(this);
  // The library is read off the main thread by a static function, and `this` is used only in the
  // main-thread step that is tied to the context.
  Dispatch::global([context, this] {
    QList<PhotoAsset> assets = ImagePickerViewModel::loadAssets();
    Dispatch::main(context, [this, assets = std::move(assets)] {
      // The list and the reload change together on the main thread, since the grid's counts and
      // cells are answered from fetchResult.
      viewModel().fetchResult = assets;
      collectionView_->reloadData();
      indicatorView_->stopAnimating();
    });
  });
}

void ImagePickerViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The sheet carries its own title and close button. A stack's bar would cover the dimmed
  // screen above the sheet and push the sheet down by the bar's height.
  if (platform::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void ImagePickerViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  QWidget* root = viewIfLoaded();
  if (!root || !containerView_) return;
  const int w = root->width();
  const int h = root->height();
  const int panelHeight = int(sheetHeight());
  // The panel sits on the bottom edge: in a root 844 high, 552 of panel leaves its top at 292.
  containerView_->setGeometry(0, h - panelHeight, w, panelHeight);
  titleLabel_->move(20, 20);
  closeButton_->setGeometry(w - 10 - 40, titleLabel_->geometry().center().y() - 20, 40, 40);
  // QRect::bottom() is the last row inside the rectangle, hence the 1: a title at y 20 and 30 high
  // has bottom() 49, and the grid starts at 80.
  const int gridTop = titleLabel_->geometry().bottom() + 1 + 30;
  collectionView_->setGeometry(0, gridTop, w, panelHeight - gridTop);
  const QSize spinner = indicatorView_->sizeHint();
  indicatorView_->setGeometry((w - spinner.width()) / 2, (panelHeight - spinner.height()) / 2, spinner.width(),
                              spinner.height());

  const int barHeight = int(UtilsStore::bottomSafeInset() + kBottomBarHeight);
  bottomBar_->setGeometry(0, h - barHeight, w, barHeight);
  selectedButton_->setGeometry(20, 15, w - 40, int(kButtonHeight));
  if (selectionIndicator_) selectionIndicator_->move((selectedButton_->width() - selectionIndicator_->width()) / 2,
                                                    (selectedButton_->height() - selectionIndicator_->height()) / 2);

  // The gradients are pictures made for a size: made again only when the size changed.
  if (root->size() == looksSize_) return;
  looksSize_ = root->size();
  // The bar fades from clear into black towards the bottom, under the gradient button.
  UIView::setGradientBackground(bottomBar_, QList<QColor>{clear(), clear(), Theme::background(), Theme::background()},
                                QList<qreal>{0, 0.09, 0.54, 1}, std::nullopt, std::nullopt, 0, QPointF(0.5, 0),
                                QPointF(0.5, 1));
  UIButton::setGradientStyle(selectedButton_, UtilsStore::themeGradientColors(), std::nullopt, kButtonCornerRadius,
                             QPointF(0, 0.5), QPointF(1, 0.5));
}

// ---- Grid -------------------------------------------------------------------------------------

int ImagePickerViewController::numberOfItemsInSection(CollectionView*, int) {
  // One more than the photos for the camera tile at item 0, so photo N is item N + 1. Until the
  // library has been read, the camera tile stands alone.
  return int(viewModel().fetchResult.size()) + 1;
}

CollectionViewCell* ImagePickerViewController::cellForItemAt(CollectionView* collectionView,
                                                             const IndexPath& indexPath) {
  if (indexPath.item == 0) return collectionView->dequeueReusableCell(kCameraCellIdentifier, indexPath);
  auto* cell = collectionView->dequeueReusableCell<ImagePickerCell>(kPhotoCellIdentifier, indexPath);
  if (!cell) return nullptr;
  const PhotoAsset& asset = viewModel().fetchResult.at(indexPath.item - 1);
  const QString id = asset.localIdentifier;
  // Must be set before the request, as the answer is matched against it.
  cell->representedAssetIdentifier = id;
  QPointer<ImagePickerCell> target(cell);
  imageManager_.requestImage(asset, thumbnailPixelSize(), ImageContentMode::AspectFill, this,
                             [target, id](const QImage& image, const QVariantMap&) {
                               // A reused cell shows another photo by now: the late picture is not its.
                               if (target && target->representedAssetIdentifier == id)
                                 target->thumbnailImageView()->setImage(image);
                             });
  cell->setSelectedMode(selectedRepresentedAssetIdentifier_ == id);
  return cell;
}

void ImagePickerViewController::didEndDisplayingItemAt(CollectionView*, const IndexPath& indexPath) {
  const auto& assets = viewModel().fetchResult;
  const int index = indexPath.item - 1;
  // The camera tile gives -1, and after a reload with fewer photos an old item can lie past the
  // end.
  if (index < 0 || index >= assets.size()) return;
  imageManager_.stopCachingImages({assets.at(index)}, thumbnailPixelSize(), ImageContentMode::AspectFill);
}

void ImagePickerViewController::scrollViewWillBeginDragging(ScrollView*) {
  imageManager_.setAllowsCachingHighQualityImages(false);
}

// High-quality caching resumes once the grid is at rest again: after a scroll animation,
// and after a drag, when it stops moving.
void ImagePickerViewController::scrollViewDidEndDragging(ScrollView*, bool willDecelerate) {
  if (!willDecelerate) imageManager_.setAllowsCachingHighQualityImages(true);
}
void ImagePickerViewController::scrollViewDidEndDecelerating(ScrollView*) {
  imageManager_.setAllowsCachingHighQualityImages(true);
}
void ImagePickerViewController::scrollViewDidEndScrollingAnimation(ScrollView*) {
  imageManager_.setAllowsCachingHighQualityImages(true);
}

bool ImagePickerViewController::isGridInteractive() const {
  return collectionView_ && !collectionView_->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImagePickerViewController::setGridInteractive(bool interactive) {
  // Taps and scrolling are turned off together while a photo is being checked; whatever ends the
  // check has to turn them on again.
  collectionView_->setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
  collectionView_->setScrollEnabled(interactive);
}

void ImagePickerViewController::showSelectionLoading() {
  if (!selectionIndicator_) {
    selectionIndicator_ = new ActivityIndicatorView(ActivityIndicatorView::Style::Medium, selectedButton_);
    selectionIndicator_->setColor(Theme::textColor());
    selectionIndicator_->resize(selectionIndicator_->sizeHint());
    selectionIndicator_->move((selectedButton_->width() - selectionIndicator_->width()) / 2,
                              (selectedButton_->height() - selectionIndicator_->height()) / 2);
    selectionIndicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  selectionIndicator_->startAnimating();
  selectionIndicator_->show();
  selectedButton_->setTitleAlpha(0);
}

void ImagePickerViewController::hideSelectionLoading() {
  // Deleting null does nothing, so this may be called with no spinner; the next
  // showSelectionLoading makes a new one.
  delete selectionIndicator_.data();
  selectedButton_->setTitleAlpha(1);
}

void ImagePickerViewController::didSelectItemAt(CollectionView* collectionView, const IndexPath& indexPath) {
  if (closing_) return;
  if (indexPath.item == 0) {
    openCamera();
    return;
  }
  const auto& assets = viewModel().fetchResult;
  if (indexPath.item - 1 >= assets.size()) return;
  const PhotoAsset asset = assets.at(indexPath.item - 1);

  // Stored before the reload, because cellForItemAt compares against it to mark the chosen cell.
  selectedRepresentedAssetIdentifier_ = asset.localIdentifier;
  QList<IndexPath> reload{indexPath};
  // The previous cell is drawn again to lose its mark. Choosing the same photo twice lists its
  // path only once.
  if (lastIndexPath_ && *lastIndexPath_ != indexPath) reload << *lastIndexPath_;
  collectionView->reloadItems(reload);
  lastIndexPath_ = indexPath;

  showSelectionLoading();
  // The button may still be enabled from an earlier choice; with image_ empty, onUpload ignores a
  // tap until this photo has passed.
  image_ = QImage();
  if (imageRequestID_) ImageManager::defaultManager().cancelImageRequest(*imageRequestID_);

  const qint64 started = Scheduler::shared().monotonicMs();
  setGridInteractive(false);
  // Numbers the choice, and the callbacks carry their copy. If choice 1 answers after choice 2 was
  // made, 1 does not equal selection_ and the answer is dropped.
  const quint64 selection = ++selection_;

  const qreal scale = UtilsStore::screenScale();
  // The screen in pixels, 1170 by 2532 for 390 by 844 at scale 3, into which the photo is fitted
  // whole.
  const QSize target(qRound(UtilsStore::screenWidth() * scale), qRound(UtilsStore::screenHeight() * scale));
  imageRequestID_ = ImageManager::defaultManager().requestImage(
      asset, target, ImageContentMode::AspectFit, this,
      [this, started, selection](const QImage& photo, const QVariantMap& info) {
        imageRequestID_.reset();
        debugLog(describe(info), __builtin_FILE(), "collectionView(_:didSelectItemAt:)");
        if (closing_ || selection != selection_) return;
        if (photo.isNull()) {
          setGridInteractive(true);
          hideSelectionLoading();
          selectedButton_->setEnabled(false);
          return;
        }
        detectFace(photo, [this, photo, started, selection](bool hasFace) {
          const qint64 elapsed = Scheduler::shared().monotonicMs() - started;
          // Only the rest of the minimum delay is waited for: a check that took 300 ms waits that
          // much less, and one longer than the minimum waits 0 instead of a negative time.
          const qint64 wait = std::max<qint64>(0, kMinimumVerdictDelayMs - elapsed);
          Scheduler::shared().after(this, wait, [this, hasFace, photo, selection] {
            // Tested again, as the sheet may have been closed during the wait.
            if (!closing_ && selection == selection_) finishSelection(hasFace, photo);
          });
        });
      });
}

void ImagePickerViewController::finishSelection(bool hasFace, const QImage& photo) {
  setGridInteractive(true);
  hideSelectionLoading();
  selectedButton_->setEnabled(hasFace);
  // Without a face the border gets clear colours, so that it does not show.
  const QList<QColor> border = hasFace ? UtilsStore::fadeWhiteColors() : QList<QColor>{clear(), clear(), clear()};
  UIView::setGradientBorder(selectedButton_, border, std::nullopt,
                            QRectF(0, 0, UtilsStore::screenWidth() - 40, kButtonHeight), std::nullopt, 1,
                            kButtonCornerRadius, QPointF(0, 0.5), QPointF(1, 0.5));
  Toast::hideAllToasts(view());
  if (!hasFace) {
    Toast::makeToast(view(), localized(QStringLiteral("not_face_alert")));
    return;
  }
  // Reached only with a face, so a filled image_ stands for a photo that passed.
  image_ = photo;
}

// ---- Closing ----------------------------------------------------------------------------------

void ImagePickerViewController::closeSheet() {
  // Set before the dismissal starts, so that answers arriving during the animation are ignored.
  closing_ = true;
  dismiss(true);
}

void ImagePickerViewController::onDismiss() {
  if (closing_) return;
  closeSheet();
}

void ImagePickerViewController::touchEndedOutsidePanel() {
  // While the camera or another screen is up on top, a touch here must not close the sheet under
  // it.
  if (closing_ || presentedViewController()) return;
  closeSheet();
}

void ImagePickerViewController::onUpload() {
  if (image_.isNull()) return;
  handOver(image_);
}

void ImagePickerViewController::handOver(const QImage& photo) {
  // The button and the camera both end here; the flags let a single photo through.
  if (handedOver_ || closing_) return;
  handedOver_ = true;
  closing_ = true;
  // The caller hears of the photo once the sheet is gone; the picker itself is destroyed
  // with the dismissal, so the closure is taken along.
  dismiss(true, [callback = didSelectedImage, photo] {
    if (callback) callback(photo);
  });
}

// ---- Camera and face check --------------------------------------------------------------------

void ImagePickerViewController::openCamera() {
  if (!Camera::shared().isAvailable()) {
    debugPrint(QStringLiteral("摄像头不可用"));
    Toast::makeToast(view(), localized(QStringLiteral("camera_unavailable")));
    return;
  }
  switch (Camera::authorizationStatus()) {
    case AuthorizationStatus::NotDetermined: {
      const BoundContext context(this);
      Camera::requestAccess([context, this](bool granted) {
        Dispatch::main(context, [this, granted] {
          if (closing_) return;
          if (granted)
            presentCamera();
          else
            UtilsAuth::showCameraAuthAlert(this);
        });
      });
      break;
    }
    case AuthorizationStatus::Authorized:
      presentCamera();
      break;
    // Anything short of full permission, limited access included, ends in the alert.
    case AuthorizationStatus::Denied:
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Limited:
      UtilsAuth::showCameraAuthAlert(this);
      break;
  }
}

void ImagePickerViewController::presentCamera() {
  // One camera at a time: a second tap, or a granted permission that arrives while something is
  // presented, does nothing.
  if (camera_ || presentedViewController()) return;
  CameraPickerController* camera = Camera::shared().makePickerController();
  camera_ = camera;
  cameraShown_ = false;
  cameraDismissal_.reset();
  // All three answers end in dismissCamera; only a picture brings work to do afterwards.
  camera->setHandlers(this, CameraPickerHandlers{
                                [this](const QImage& photo) { cameraDidFinishPicking(photo); },
                                [this] { dismissCamera({}); },
                                [this](const QString& error) { cameraDidFail(error); },
                            });
  present(camera, true, [this] {
    cameraShown_ = true;
    // The optional tells whether a dismissal is waiting, even one with an empty completion.
    // cameraShown_ is already true, so dismissCamera now goes through instead of storing it again.
    if (cameraDismissal_) {
      auto completion = std::move(*cameraDismissal_);
      cameraDismissal_.reset();
      dismissCamera(std::move(completion));
    }
  });
}

void ImagePickerViewController::dismissCamera(std::function<void()> completion) {
  // With no camera left the completion still runs, at once, so work that waits for the closing is
  // not lost.
  if (!camera_) {
    if (completion) completion();
    return;
  }
  // An answer that comes while the camera still slides in (a camera that fails to start)
  // waits for it to be up, so the two transitions never overlap.
  if (!cameraShown_) {
    cameraDismissal_ = std::move(completion);
    return;
  }
  camera_->dismiss(true, std::move(completion));
}

void ImagePickerViewController::cameraDidFinishPicking(const QImage& photo) {
  // The face check runs while the camera goes; the verdict waits for it to be gone.
  if (!photo.isNull()) {
    // Two answers are awaited, the verdict and the closing, in either order. Each notes itself and
    // the later one finishes: a verdict during the animation finds cameraClosed false and leaves
    // the rest to `closed`.
    cameraPhoto_ = CameraHandOver{photo, std::nullopt, false};
    detectFace(photo, [this, photo](bool hasFace) {
      // Copies of a QImage share the cache key, so a verdict for an earlier photo does not match
      // and is dropped.
      if (!cameraPhoto_ || cameraPhoto_->photo.cacheKey() != photo.cacheKey()) return;
      cameraPhoto_->hasFace = hasFace;
      if (cameraPhoto_->cameraClosed) finishCameraPhoto(hasFace, photo);
    });
  }
  auto closed = [this, photo] {
    if (!cameraPhoto_ || cameraPhoto_->photo.cacheKey() != photo.cacheKey()) return;
    cameraPhoto_->cameraClosed = true;
    // Asks whether a verdict is there, not what it is; a verdict of no face also finishes here.
    if (cameraPhoto_->hasFace) finishCameraPhoto(*cameraPhoto_->hasFace, photo);
  };
  dismissCamera(closed);
}

void ImagePickerViewController::cameraDidFail(const QString& error) {
  debugPrint(QStringLiteral("摄像头不可用: ") + error);
  dismissCamera({});
  Toast::makeToast(view(), localized(QStringLiteral("camera_unavailable")));
}

void ImagePickerViewController::finishCameraPhoto(bool hasFace, const QImage& photo) {
  // Cleared first, so neither of the two answers can finish this photo a second time.
  cameraPhoto_.reset();
  if (closing_) return;
  if (hasFace) {
    handOver(photo);
    return;
  }
  Toast::makeToast(view(), localized(QStringLiteral("not_face_alert")));
}

void ImagePickerViewController::detectFace(const QImage& image, std::function<void(bool hasFace)> completion) {
  // No image counts as no face, and the answer comes before this call returns.
  if (image.isNull()) {
    completion(false);
    return;
  }
  FaceDetector::shared().detect(image, this, [completion = std::move(completion)](const FaceDetection& result) {
    // A failed detection counts as no face too, so the photo is turned down and the caller still
    // gets its answer.
    if (!result.ok()) {
      debugPrint(QStringLiteral("人脸检测出错: ") + result.error);
      completion(false);
      return;
    }
    completion(result.faces > 0);
  });
}
