#pragma once
// The baby-face job: the mother's and the father's photo, the baby's gender (surprise, boy
// or girl), and the generate button that runs the job on the poll engine with the baby
// policy. The result screen comes up once the predicted picture has arrived. The screen
// keeps its choices after a job, so the user can go again.

#include <QImage>
#include <QPointer>

#include <array>
#include <optional>

#include "API/API.h"
#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/JobPoller.h"
#include "Common/View/LoadingView.h"
#include "Module/Custom/GenerationResultDelegate.h"

class CustomSwapSelectPhotoView;
class QLabel;
namespace platform {
class Button;
class ScrollView;
}  // namespace platform

class BabyFaceViewController : public ZTBaseViewController, public GenerationResultDelegate {
  Q_OBJECT
 public:
  explicit BabyFaceViewController(QObject* parent = nullptr);
  ~BabyFaceViewController() override;

  // Repeated status queries of the running job.
  int monitorCount() const { return poller_.monitorCount; }
  const JobPoller& poller() const { return poller_; }
  // The chosen gender; none until one is tapped.
  std::optional<API::TaskCreateGender> gender;

  CustomSwapSelectPhotoView* momPhotoView() const { return momPhotoView_; }
  CustomSwapSelectPhotoView* dadPhotoView() const { return dadPhotoView_; }
  // Tags 0, 1, 2: surprise, boy, girl.
  platform::Button* randomGenderButton() const { return genderButtons_[0]; }
  platform::Button* boyGenderButton() const { return genderButtons_[1]; }
  platform::Button* girlGenderButton() const { return genderButtons_[2]; }
  platform::Button* confirmButton() const { return confirmButton_; }
  platform::ScrollView* scrollView() const { return scrollView_; }
  LoadingView* loadingView() const { return loadingView_; }  // once the view has loaded
  platform::Button* titleButton() const { return titleButton_; }

  void showLoading() override;
  void hideLoading() override;

  void onGender(platform::Button* button);
  void onConfirm();
  void checkEnable();
  void onBack();

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  // After the questionnaire: the job, when both photos and a gender are there and none runs.
  void startJob();
  platform::Button* makeGenderButton(int tag);

  JobPoller poller_;
  // Made with the view: hidden, the overlay goes back under it.
  QPointer<LoadingView> loadingView_;
  platform::Button* titleButton_ = nullptr;
  platform::ScrollView* scrollView_ = nullptr;
  QWidget* choosePhotoSectionView_ = nullptr;
  QWidget* chooseGenderSectionView_ = nullptr;
  QLabel* choosePhotoTitle_ = nullptr;
  QLabel* chooseGenderTitle_ = nullptr;
  CustomSwapSelectPhotoView* momPhotoView_ = nullptr;
  CustomSwapSelectPhotoView* dadPhotoView_ = nullptr;
  std::array<platform::Button*, 3> genderButtons_{};
  platform::Button* confirmButton_ = nullptr;
};
