#pragma once
// The template face swap: the chosen catalogue template at the chosen output aspect, the
// favourite button, five tips on a good face photo and "select_photo", which leads through
// the photo-library permission and an interstitial to the photo picker. The face photo that
// comes back starts the job (after the profile questionnaire, the first time only); the
// result screen is pushed as soon as the job exists, showing the template until the
// generated picture replaces it. The job itself runs on the poll engine with the template
// policy.
//
// Made with the default constructor; the opener sets artItemBean and size, then pushes it.

#include <QImage>
#include <QPointer>

#include <optional>

#include "API/ArtItemBean.h"
#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/JobPoller.h"
#include "Common/Utils/SizeType.h"
#include "Module/Custom/GenerationResultDelegate.h"

class LoadingView;
class TipItemView;
class QLabel;
class QVBoxLayout;
namespace platform {
class Button;
class ImageView;
class ScrollView;
}  // namespace platform

class SelectPhotoViewController : public ZTBaseViewController, public GenerationResultDelegate {
  Q_OBJECT
 public:
  explicit SelectPhotoViewController(QObject* parent = nullptr);
  ~SelectPhotoViewController() override;

  std::optional<ArtItemBean> artItemBean;
  SizeType size = SizeType::size_1_1;

  // "select_photo": nothing until the template with its id has its picture; then the
  // event, and by the photo-library permission the interstitial and the picker, the
  // permission prompt, or the access alert.
  void selectPhoto();
  // The picker's hand-over. Ignored while an earlier photo waits for the questionnaire or
  // its job runs.
  void onPhotoPicked(const QImage& photo);
  // Creates the job with the photo and the template's id.
  void startJob(const QImage& photo);
  // The favourite button: adds the template to the favourites or removes it.
  void onFavorite();
  void toggleFavorite();

  // The poll engine's count of repeated status queries of the running job.
  int monitorCount() const { return poller_.monitorCount; }
  bool isJobRunning() const { return poller_.isRunning(); }
  const JobPoller& poller() const { return poller_; }

  // The overlay, through the engine.
  void showLoading() override;
  void hideLoading() override;

  // The views, made with the view.
  platform::ImageView* ivMain() const { return ivMain_; }
  platform::Button* favoriteButton() const { return favoriteButton_; }
  platform::Button* btSelectPhoto() const { return btSelectPhoto_; }
  platform::Button* titleButton() const { return titleButton_; }
  QLabel* tvTips() const { return tvTips_; }
  QList<TipItemView*> tipItems() const { return tipItems_; }
  LoadingView* loadingView();

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  bool templateReady() const;

  JobPoller poller_;
  platform::ScrollView* scrollView_ = nullptr;
  QWidget* contentView_ = nullptr;
  platform::ImageView* ivMain_ = nullptr;
  platform::Button* favoriteButton_ = nullptr;
  platform::Button* titleButton_ = nullptr;
  QLabel* tvTips_ = nullptr;
  QWidget* stack_ = nullptr;
  QList<TipItemView*> tipItems_;
  platform::Button* btSelectPhoto_ = nullptr;
  LoadingView* loadingView_ = nullptr;
  // A photo has been handed over and waits for the questionnaire to close.
  bool waitingForQuestionnaire_ = false;
};
