#pragma once
// The age change: one face photo, a target age on the age ruler or the age-flow choice,
// and the generate button, which hands the job to the shared runner (TaskProcessor). The
// runner creates and follows the job and opens the result screen; this screen owns the
// overlay it shows meanwhile. Choices stay after a job, so the user can go again.

#include <QImage>
#include <QString>

#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/TaskProcessor.h"
#include "Module/Custom/GenerationResultDelegate.h"

class AgeFlowView;
class AgePickerView;
class CustomSwapSelectPhotoView;
class LoadingView;
class QLabel;
namespace platform {
class Button;
class ScrollView;
}  // namespace platform

class AIAgeChangerViewController : public ZTBaseViewController, public GenerationResultDelegate {
  Q_OBJECT
 public:
  explicit AIAgeChangerViewController(QObject* parent = nullptr);
  ~AIAgeChangerViewController() override;

  // What the job asks for: "default" with the age flow chosen, else the age the picker shows.
  QString targetAge() const;

  // The generate button: nothing without a photo; else the event, the questionnaire the
  // first time, then the job. Ignored while an earlier confirm waits for the questionnaire
  // or the runner's job of this screen runs.
  void onConfirm();
  // After a photo has been chosen: the button is enabled.
  void checkEnable();
  void onBack();

  void showLoading() override;
  void hideLoading() override;

  platform::ScrollView* scrollView() const { return scrollView_; }
  QWidget* choosePhotoSectionView() const { return choosePhotoSectionView_; }
  QWidget* chooseAgeSectionView() const { return chooseAgeSectionView_; }
  AgePickerView* agePickerView() const { return agePickerView_; }
  AgeFlowView* ageFlowView() const { return ageFlowView_; }
  CustomSwapSelectPhotoView* selectPhotoView() const { return selectPhotoView_; }
  platform::Button* confirmButton() const { return confirmButton_; }
  platform::Button* titleButton() const { return titleButton_; }
  LoadingView* loadingView() const { return loadingView_; }

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void startJob(const QImage& photo, const QString& targetAge);

  platform::Button* titleButton_ = nullptr;
  platform::ScrollView* scrollView_ = nullptr;
  QWidget* choosePhotoSectionView_ = nullptr;
  QWidget* chooseAgeSectionView_ = nullptr;
  QLabel* choosePhotoTitle_ = nullptr;
  QLabel* chooseAgeTitle_ = nullptr;
  AgePickerView* agePickerView_ = nullptr;
  AgeFlowView* ageFlowView_ = nullptr;
  CustomSwapSelectPhotoView* selectPhotoView_ = nullptr;
  platform::Button* confirmButton_ = nullptr;
  LoadingView* loadingView_ = nullptr;
  // A confirm waits for the questionnaire to close.
  bool waitingForQuestionnaire_ = false;
};
