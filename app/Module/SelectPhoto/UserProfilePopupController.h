#pragma once
// The profile questionnaire: a bottom sheet asked once in the application's life, between
// the user's first confirm and the first job. Three steps (favourite features, age range,
// gender), each continued with or without a choice; the answers go to the feature events,
// the age range and the gender also to the user defaults ("userAge", "gender_index").
//
// The job waits in `onDismissHandler`, which runs once the sheet has gone, whether the user
// went through the three steps or closed it early. It runs exactly once: after the first
// close or the last continue the sheet ignores its buttons. The sheet closes only by its
// close button or after the last step; a click outside its panel lands on its own
// (transparent) view and does nothing, so the job can never be lost with the sheet.

#include <QLabel>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "Common/Extension/TransitioningDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class ProgressIndicatorView;
class RoundedView;

// The option chip of all three steps: a black rounded box with its text centred.
class TagCollectionViewCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  static constexpr qreal kCornerRadius = 12;
  explicit TagCollectionViewCell(QWidget* parent = nullptr);

  QLabel* tagLabel() const { return tagLabel_; }
  // The text, green when selected and faint white otherwise.
  void configure(const QString& title, bool selected);
  bool isChosen() const { return chosen_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* tagLabel_;
  bool chosen_ = false;
};

class UserProfilePopupController : public platform::ViewController,
                                   public platform::CollectionViewDataSource,
                                   public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  enum class FeatureList {
    favourite_features_swap_face,
    favourite_features_age_changer,
    favourite_features_baby_face,
    favourite_features_video_face,
    favourite_features_photo_dance,
    favourite_features_swap_gender,
    other,
  };
  // Every feature in declaration order (the order of the chips).
  static const QList<FeatureList>& allFeatures();
  // The raw value: the case name, which is also its localisation key.
  static QString rawValue(FeatureList feature);
  static std::optional<FeatureList> featureFromRawValue(const QString& raw);
  static QString title(FeatureList feature);

  // Rows of the age and gender steps: the values logged (and, for the age, stored).
  static const QStringList& ageValues();
  static const QStringList& genderValues();
  // The text an age row shows: the two ends localised, the middle ranges as written.
  static QString ageTitle(int row);

  static inline const QString kReuseIdentifier = QStringLiteral("TagCollectionViewCell");
  static inline const QString kUserAgeKey = QStringLiteral("userAge");
  static constexpr int kStepCount = 3;

  // Set up as a custom bottom sheet over the window, H - H / 852 x 259 high.
  UserProfilePopupController();
  ~UserProfilePopupController() override;

  // The continuation; set by the presenter before presenting.
  std::function<void()> onDismissHandler;

  // The sheet's height on a screen `screenHeight` high.
  static qreal sheetHeight(qreal screenHeight);

  // The actions, as the taps run them.
  void onDismiss();
  void onConfirm();
  void updateStage();

  int currentIndex() const { return currentIndex_; }
  bool isDismissing() const { return dismissing_; }
  const QSet<platform::IndexPath>& selectedFeature() const { return selectedFeature_; }
  std::optional<platform::IndexPath> selectedAge() const { return selectedAge_; }
  std::optional<platform::IndexPath> selectedGender() const { return selectedGender_; }
  TransitioningDelegate* customTransitioningDelegate() const { return customTransitioningDelegate_; }

  // The views, once loaded.
  RoundedView* containerView() const { return containerView_; }
  ProgressIndicatorView* indicatorView() const { return indicatorView_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subtitleLabel() const { return subtitleLabel_; }
  platform::ScrollView* scrollView() const { return scrollView_; }
  platform::CollectionView* aiTypeCollectionView() const { return aiTypeCollectionView_; }
  platform::CollectionView* ageCollectionView() const { return ageCollectionView_; }
  platform::CollectionView* genderCollectionView() const { return genderCollectionView_; }
  platform::Button* closeButton() const { return closeButton_; }
  platform::Button* confirmButton() const { return confirmButton_; }

  // Data source and flow delegate of the three lists.
  int numberOfItemsInSection(platform::CollectionView* cv, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) override;
  void didSelectItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView* cv, platform::CollectionViewLayout*,
                                      const platform::IndexPath& ip) override;
  std::optional<QMarginsF> insetForSectionAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                             int) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void setTexts(const QString& titleKey, const QString& subtitleKey);
  platform::CollectionView* makeList(platform::CollectionViewFlowLayout* layout);
  void layoutPanel();

  TransitioningDelegate* customTransitioningDelegate_;
  QList<FeatureList> featureList_;
  QSet<platform::IndexPath> selectedFeature_;
  std::optional<platform::IndexPath> selectedAge_;
  std::optional<platform::IndexPath> selectedGender_;
  int currentIndex_ = 0;
  bool dismissing_ = false;

  RoundedView* containerView_ = nullptr;
  ProgressIndicatorView* indicatorView_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* subtitleLabel_ = nullptr;
  platform::ScrollView* scrollView_ = nullptr;
  platform::CollectionView* aiTypeCollectionView_ = nullptr;
  platform::CollectionView* ageCollectionView_ = nullptr;
  platform::CollectionView* genderCollectionView_ = nullptr;
  platform::Button* closeButton_ = nullptr;
  platform::Button* confirmButton_ = nullptr;
};
