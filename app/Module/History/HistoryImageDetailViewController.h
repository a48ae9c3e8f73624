#pragma once
// One picture of the history, full size: the stored picture cut to its output size and
// stamped with the product name, or its animated version. Save puts what is shown into the
// photo library, share hands it to the share sheet, delete removes the record (and every
// record of the same picture) with its files and leaves, and "swap again" opens the job
// screen of the same kind, with the same template or the same target photo.

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "Common/Controller/ZTBaseViewController.h"
#include "platform/ui/AnimatedImageView.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/ui/OwnedUntilParented.h"

namespace platform {
class AnimatedImageView;
class Button;
class ScrollView;
}  // namespace platform

class HistoryImageDetailViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  // Where the shown picture comes from.
  struct PictureSource {
    enum class Kind { Stored, Web, CachedFile };
    Kind kind = Kind::Stored;
    QString address;  // the web address, or the cached file's path

    friend bool operator==(const PictureSource&, const PictureSource&) = default;
  };

  explicit HistoryImageDetailViewController(std::shared_ptr<ImageHistory> historyImage, QObject* parent = nullptr);
  ~HistoryImageDetailViewController() override;

  const std::shared_ptr<ImageHistory> historyImage;
  // Called once the record has been deleted; set by the opener before the push.
  std::function<void()> onDeleteHandler;

  // The animated version is used only from an absolute http(s) address, or from a file the
  // image loader keeps in `imageCacheDir`; anything else shows the stored picture.
  static PictureSource pictureSource(const std::optional<QString>& gif_url, const QString& imageCacheDir);
  // The height the picture is shown at for `width`: by the output size's aspect, or by the
  // picture's own without one (0 for a picture without pixels).
  static qreal imageHeight(qreal width, std::optional<SizeType> size, const QImage& picture);

  // Actions of the buttons.
  void onSave();
  void onShare();
  void onDelete();
  void onConfirm();
  void onBack();
  // The delete alert's delete action.
  void deleteRecord();
  void swapAgain();

  platform::AnimatedImageView* imageView() const { return imageView_; }
  platform::ScrollView* scrollView() const { return scrollView_; }
  platform::Button* titleButton() const { return titleButton_; }
  platform::Button* saveButton() const { return saveButton_; }
  platform::Button* shareButton() const { return shareButton_; }
  platform::Button* deleteButton() const { return deleteButton_; }
  platform::Button* confirmButton() const { return confirmButton_; }
  // The aspect (width over height) the picture is pinned at, once one is shown.
  std::optional<qreal> shownAspect() const { return aspect_; }

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void loadPicture();
  void showStoredPicture();
  void showWebPicture(const QString& address);
  void showCachedFile(const QString& path);
  // Pins the image view at the aspect and lays out again.
  void pin(qreal aspect);
  void saveAuthorized(platform::AuthorizationStatus status);
  void didFinishSaving(const std::optional<QString>& error);

  // Made with the screen and adopted by its view when it loads; guarded because the view can go first
  // (a window torn down with the screen still in its stack).
  platform::OwnedUntilParented<platform::AnimatedImageView> imageView_;  // the screen's own until its view takes it
  platform::ScrollView* scrollView_ = nullptr;
  platform::Button* titleButton_ = nullptr;
  platform::Button* saveButton_ = nullptr;
  platform::Button* shareButton_ = nullptr;
  platform::Button* deleteButton_ = nullptr;
  platform::Button* confirmButton_ = nullptr;
  std::optional<qreal> aspect_;
};
