#pragma once
// The custom face swap: a target photo (whose face is replaced) and a face photo (the face
// put in), each chosen through the photo picker, and the swap button that runs the job on
// the poll engine with the custom policy. The result screen comes up as soon as the job
// exists, showing the target photo until the result replaces it. The history detail screen
// opens this screen with a target photo already chosen.

#include <QImage>
#include <QPointer>

#include <optional>

#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/JobPoller.h"
#include "Common/View/LoadingView.h"
#include "Module/Custom/GenerationResultDelegate.h"

class CustomSwapSelectPhotoView;
namespace platform {
class Button;
}

class CustomizeSelectPhotoViewController : public ZTBaseViewController, public GenerationResultDelegate {
  Q_OBJECT
 public:
  explicit CustomizeSelectPhotoViewController(QObject* parent = nullptr);
  ~CustomizeSelectPhotoViewController() override;

  // A target photo chosen by the opener; set before the view loads.
  std::optional<QImage> targetImage;

  // Repeated status queries of the running job.
  int monitorCount() const { return poller_.monitorCount; }
  const JobPoller& poller() const { return poller_; }

  CustomSwapSelectPhotoView* targetView();
  CustomSwapSelectPhotoView* faceView();
  platform::Button* confirmButton();
  LoadingView* loadingView() const { return loadingView_; }  // once the view has loaded
  platform::Button* titleButton() const { return titleButton_; }

  // The overlay shows only while both slots hold a photo.
  void showLoading() override;
  void hideLoading() override;

  void onBack();
  void onConfirm();
  void checkEnable();

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  // After the questionnaire: the job, when both photos are there and none runs.
  void startJob();

  JobPoller poller_;
  // Made with the view: hidden, the overlay goes back under it.
  QPointer<LoadingView> loadingView_;
  CustomSwapSelectPhotoView* targetView_ = nullptr;
  CustomSwapSelectPhotoView* faceView_ = nullptr;
  platform::Button* confirmButton_ = nullptr;
  platform::Button* titleButton_ = nullptr;
};
