#pragma once
// The photo picker of every generation flow: a bottom sheet with the photo library as a
// three-column grid (newest first, the camera cell in front). A library photo is loaded at
// screen size and checked for a face; only one with a face can be confirmed with "select".
// A camera photo with a face is handed over at once. The photo reaches the caller through
// didSelectedImage, at most once per presentation and only after the sheet is gone; closing
// without a choice reports nothing.
//
//   auto* picker = new ImagePickerViewController;
//   picker->didSelectedImage = [this](const QImage& photo) { ... };
//   present(picker, true);
//
// Photo access is the caller's business; camera access is asked by the camera cell.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "Common/Extension/TransitioningDelegate.h"
#include "platform/media/ImageManager.h"
#include "platform/media/CameraPickerController.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

class QLabel;
namespace platform {
class Button;
}  // namespace platform

class ImagePickerViewModel {
 public:
  ImagePickerViewModel() = default;
  ~ImagePickerViewModel();
  ImagePickerViewModel(const ImagePickerViewModel&) = delete;
  ImagePickerViewModel& operator=(const ImagePickerViewModel&) = delete;

  // The library's image assets, newest first.
  QList<platform::PhotoAsset> fetchResult;

  // Lists the library, newest first. Blocking: the picker runs it on a global queue and
  // stores the result in fetchResult on the main thread, where the grid reads it.
  static QList<platform::PhotoAsset> loadAssets();
};

class ImagePickerViewController : public platform::ViewController,
                                  public platform::PhotoLibraryChangeObserver,
                                  public platform::CollectionViewDataSource,
                                  public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  // The reuse identifiers of the photo cells and of the camera cell.
  static inline const QString kPhotoCellIdentifier = QStringLiteral("ImagePickerCell");
  static inline const QString kCameraCellIdentifier = QStringLiteral("ImageTakePhotCell");
  // The verdict on a library photo is shown no sooner than this after the choice.
  static constexpr qint64 kMinimumVerdictDelayMs = 300;

  explicit ImagePickerViewController(QObject* parent = nullptr);
  ~ImagePickerViewController() override;

  // Set by the caller before presenting.
  std::function<void(const QImage& photo)> didSelectedImage;
  // The sheet's presentation, also given to a navigation stack that holds the picker.
  TransitioningDelegate customTransitioningDelegate;

  // The close button, and the "select" button.
  void onDismiss();
  void onUpload();

  // The camera cell: the camera when there is one and access is given (asked when not yet
  // decided), else the toast or the access alert.
  void openCamera();
  // True when a face was found. A null image is false at once, on the caller's stack;
  // otherwise on the main thread, unless the picker is gone by then. A detector error
  // counts as no face.
  void detectFace(const QImage& image, std::function<void(bool hasFace)> completion);

  // What tests look at.
  const QImage& image() const { return image_; }
  std::optional<platform::IndexPath> lastIndexPath() const { return lastIndexPath_; }
  std::optional<QString> selectedRepresentedAssetIdentifier() const { return selectedRepresentedAssetIdentifier_; }
  ImagePickerViewModel& viewModel();
  platform::CachingImageManager& imageManager() { return imageManager_; }
  platform::CollectionView* collectionView();
  platform::Button* selectedButton();
  platform::Button* closeButton();
  QWidget* containerView();
  QLabel* titleLabel();
  platform::ActivityIndicatorView* indicatorView();
  // The small spinner on "select" while a choice loads (nullptr otherwise).
  platform::ActivityIndicatorView* selectionIndicator() const { return selectionIndicator_; }
  // Whether the grid takes touches (not while a choice loads).
  bool isGridInteractive() const;
  // The item size of the grid, in points.
  static qreal itemSide();

  // ---- The grid's data source and delegate --------------------------------------------
  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;
  void didSelectItemAt(platform::CollectionView* collectionView, const platform::IndexPath& indexPath) override;
  void didEndDisplayingItemAt(platform::CollectionView* collectionView, const platform::IndexPath& indexPath) override;
  void scrollViewWillBeginDragging(platform::ScrollView* scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView* scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(platform::ScrollView* scrollView) override;
  void scrollViewDidEndScrollingAnimation(platform::ScrollView* scrollView) override;

  // Library changes do not touch an open picker.
  void photoLibraryDidChange() override {}

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  class RootView;
  // The thumbnails' size in pixels: the cell's side at the screen scale.
  static QSize thumbnailPixelSize();
  void setGridInteractive(bool interactive);
  void showSelectionLoading();
  void hideSelectionLoading();
  void finishSelection(bool hasFace, const QImage& image);
  void presentCamera();
  void dismissCamera(std::function<void()> completion);
  void cameraDidFinishPicking(const QImage& photo);
  void cameraDidFail(const QString& error);
  void finishCameraPhoto(bool hasFace, const QImage& image);
  // Closes the sheet and hands `photo` over once it is gone; only the first call does.
  void handOver(const QImage& photo);
  // A touch that ended on the root view outside the panel.
  void touchEndedOutsidePanel();
  void closeSheet();

  QImage image_;
  std::optional<platform::IndexPath> lastIndexPath_;
  std::optional<platform::ImageRequestID> imageRequestID_;
  std::unique_ptr<ImagePickerViewModel> viewModel_;
  std::optional<QString> selectedRepresentedAssetIdentifier_;
  platform::CachingImageManager imageManager_;

  platform::CollectionView* collectionView_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QWidget* containerView_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  platform::Button* selectedButton_ = nullptr;
  platform::Button* closeButton_ = nullptr;
  platform::ActivityIndicatorView* indicatorView_ = nullptr;
  QPointer<platform::ActivityIndicatorView> selectionIndicator_;

  // The camera photo waiting for both its verdict and the camera screen to be gone.
  struct CameraHandOver {
    QImage photo;
    std::optional<bool> hasFace;
    bool cameraClosed = false;
  };
  std::optional<CameraHandOver> cameraPhoto_;
  QPointer<platform::CameraPickerController> camera_;
  bool cameraShown_ = false;  // its presentation has ended
  std::optional<std::function<void()>> cameraDismissal_;  // asked for before it had
  QSize looksSize_;  // the root view's size the gradient looks were made for
  bool closing_ = false;  // the sheet is being dismissed: late results are dropped
  bool handedOver_ = false;
  quint64 selection_ = 0;  // counts library choices, so a stale verdict is recognised
};
