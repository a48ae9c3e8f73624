#pragma once
// The screen on which every generation job ends. It shows the finished picture cut to the
// chosen output size and stamped with the product name, keeps the unstamped cut in the
// history, and offers saving to the photo library, sharing, the rating bar, a back button
// and a close button back to the main screen. Once the picture is in, it runs the
// interstitial call and may offer the rating prompt.
//
// The flows that push it at once (face swaps) show a stand-by picture until the result
// arrives; every result enters through prepareImage.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

#include "API/ArtItemBean.h"
#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/ResultType.h"
#include "Common/Utils/SizeType.h"
#include "Module/Custom/PhotoFeedbackBar.h"
#include "Module/Custom/PhotoFeedbackPopupView.h"
#include "platform/ui/AnimatedImageView.h"
#include "platform/ui/OwnedUntilParented.h"

namespace platform {
class AnimatedImageView;
class Button;
class ScrollView;
}  // namespace platform

class GenerationResultViewController : public ZTBaseViewController, public PhotoFeedbackBarDelegate {
  Q_OBJECT
 public:
  GenerationResultViewController(const QImage& image, std::optional<SizeType> size, std::optional<ArtItemBean> bean,
                                 QObject* parent = nullptr);
  ~GenerationResultViewController() override;

  // Set by the creator after construction.
  ResultType type = ResultType::faceSwap;

  // The picture shown: the stand-by picture until prepareImage replaces it with the result.
  QImage image() const { return image_; }
  std::optional<SizeType> size() const { return size_; }
  const std::optional<ArtItemBean>& bean() const { return bean_; }
  bool hasShowScore() const { return hasShowScore_; }

  // Takes the finished picture: cuts it to the size, records the cut in the history,
  // stamps it, runs the rating step once and shows the stamped picture with a 0.5 s
  // cross-fade (the animated picture at `animatedPicture` instead, when it is a local file
  // holding several frames). Once per screen.
  void prepareImage(const QImage& picture, const std::optional<QUrl>& animatedPicture);

  // The product-name font for a picture of `picture`'s width in points.
  static QFont watermarkFont(const QImage& picture);
  // The parameters of the save and share events.
  QVariantMap resultParameters() const;

  // Actions of the buttons and of the rating bar.
  void onBack();
  void onSave();
  void onShare();
  void onClose();
  void onUnlike() override;
  void onLike() override;
  void onFavorite() override;

  // The views, made with the view.
  platform::AnimatedImageView* imageView() const { return imageView_; }
  platform::ScrollView* scrollView() const { return scrollView_; }
  platform::Button* titleButton() const { return titleButton_; }
  platform::Button* saveButton() const { return saveButton_; }
  platform::Button* shareButton() const { return shareButton_; }
  platform::Button* closeButton() const { return closeButton_; }
  PhotoFeedbackBar* feedbackBar() const { return feedbackBar_; }
  // The comment card opened by a dislike, while it is up.
  PhotoFeedbackPopupView* feedbackCard() const { return feedbackCard_.data(); }

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void runRatingStep();
  void showPicture(bool fade);
  // The photo library's answer to the save, on the main thread.
  void saveAuthorized(bool authorized);
  void didFinishSaving(const std::optional<QString>& error);
  void logPhotoRate(int rate, const std::optional<QString>& feedback = std::nullopt);
  // The aspect (width over height) the picture is shown in.
  double shownAspect() const;

  QImage image_;
  std::optional<SizeType> size_;
  std::optional<ArtItemBean> bean_;
  bool hasShowScore_ = false;
  bool prepared_ = false;
  // A prepared local file of several frames, shown in place of the still picture.
  std::optional<QString> animatedFile_;

  // Made with the screen and adopted by its view when it loads; guarded because the view can go first
  // (a window torn down with the screen still in its stack).
  platform::OwnedUntilParented<platform::AnimatedImageView> imageView_;  // the screen's own until its view takes it
  platform::ScrollView* scrollView_ = nullptr;
  platform::Button* titleButton_ = nullptr;
  platform::Button* saveButton_ = nullptr;
  platform::Button* shareButton_ = nullptr;
  platform::Button* closeButton_ = nullptr;
  PhotoFeedbackBar* feedbackBar_ = nullptr;
  QPointer<PhotoFeedbackPopupView> feedbackCard_;
};
