/*
 * Builds the age-change screen and turns its inputs into a job for the shared TaskProcessor. A
 * chosen photo enables the button through checkEnable(); onConfirm() then takes a copy of the
 * inputs, waits for the profile popup's callback and passes them to startJob(). The screen
 * registers as the runner's delegate, which is how the runner can call showLoading() and
 * hideLoading(). Since the runner is shared between screens, its state is checked both on the tap
 * and again just before the start.
 */
#include "Module/Vorlix/AIAgeChangerViewController.h"

#include <QLabel>

#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/View/LoadingView.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"
#include "Module/Custom/View/GenerateButton.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "Module/Vorlix/AgePickerView.h"
#include "Module/Vorlix/View/AgeFlowView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

namespace {

constexpr int kSlotHeight = 208;
constexpr int kHeadingOffset = 51;

}  // namespace

AIAgeChangerViewController::AIAgeChangerViewController(QObject* parent) : ZTBaseViewController(parent) {}

AIAgeChangerViewController::~AIAgeChangerViewController() = default;

void AIAgeChangerViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  loadingView_ = new LoadingView(v);
  // Going back from the overlay lets the job go: the screen leaves as its Back button leaves it.
  loadingView_->closeHandler = [this] {
    hideLoading();
    // The runner has to let go of this delegate before the screen starts to leave.
    TaskProcessor::shared().letGo(this);
    onBack();
  };

  titleButton_ = makeTitleButton(localized(QStringLiteral("ai_age_changer")));
  titleButton_->setParent(v);
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(); });

  scrollView_ = new platform::ScrollView(v);
  QWidget* content = scrollView_->contentView();
  const QFont sectionFont = Theme::font(Theme::kBold, 18);
  choosePhotoSectionView_ = new QWidget(content);
  choosePhotoTitle_ = Theme::makeLabel(localized(QStringLiteral("choose_your_photos")), sectionFont,
                                       choosePhotoSectionView_, Theme::textColor(0.5));
  chooseAgeSectionView_ = new QWidget(content);
  chooseAgeTitle_ = Theme::makeLabel(localized(QStringLiteral("choose_target_age")), sectionFont,
                                     chooseAgeSectionView_, Theme::textColor(0.5));
  for (QLabel* l : {choosePhotoTitle_, chooseAgeTitle_}) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  selectPhotoView_ = new CustomSwapSelectPhotoView(localized(QStringLiteral("tap_to_add_photo")), choosePhotoSectionView_);
  selectPhotoView_->setTapToPick(
      this, [] { FeatureLog::log(FeatureEvent::selectphoto, FeatureAction::click); }, [this] { checkEnable(); });

  agePickerView_ = new AgePickerView(chooseAgeSectionView_);
  ageFlowView_ = new AgeFlowView(chooseAgeSectionView_);

  confirmButton_ = GenerateButton::make(localized(QStringLiteral("generator")));
  confirmButton_->setParent(v);
  // Disabled until a photo arrives. checkEnable() only ever enables, so the button stays on for
  // further jobs.
  GenerateButton::setEnabled(confirmButton_, false);
  connect(confirmButton_, &QAbstractButton::clicked, this, [this] { onConfirm(); });

  // Qt hides a widget when its parent changes, as happens to both buttons, and doesn't show
  // children added to an already visible parent, so each view is shown explicitly. The list names
  // its type because the pointers differ in theirs.
  for (QWidget* w : std::initializer_list<QWidget*>{titleButton_, scrollView_, choosePhotoSectionView_,
                                                     chooseAgeSectionView_, choosePhotoTitle_, chooseAgeTitle_,
                                                     selectPhotoView_, agePickerView_, ageFlowView_, confirmButton_})
    w->show();
  // The views exist only from here on, so an earlier layout pass would have placed nothing.
  viewDidLayoutSubviews();
  FeatureLog::log(FeatureEvent::agechanger_page, FeatureAction::view);
}

void AIAgeChangerViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  // A layout pass may come before viewDidLoad() has built the views; the scroll view stands for
  // all of them.
  if (!scrollView_) return;
  const int w = view()->width();
  const int h = view()->height();
  layoutTitleButton(titleButton_, view());
  const int top = int(UtilsStore::topBarHeight()) + 10;
  scrollView_->setGeometry(0, top, w, std::max(0, h - top));

  const int inner = std::max(0, w - 60);
  // The heading strip and the slot make 51 + 208 = 259, so the age section starts at 259 + 30 =
  // 289 within the scrolled content.
  const int photoHeight = kHeadingOffset + kSlotHeight;
  choosePhotoSectionView_->setGeometry(0, 0, w, photoHeight);
  choosePhotoTitle_->setGeometry(30, 0, inner, choosePhotoTitle_->sizeHint().height());
  selectPhotoView_->setGeometry(30, kHeadingOffset, inner, kSlotHeight);

  // The age flow view sets its own height, and both the section and the scrollable length grow
  // with it.
  const int flowHeight = ageFlowView_->sizeHint().height();
  const int ageHeight = kHeadingOffset + AgePickerView::kPreferredHeight + 20 + flowHeight;
  chooseAgeSectionView_->setGeometry(0, photoHeight + 30, w, ageHeight);
  chooseAgeTitle_->setGeometry(30, 0, inner, chooseAgeTitle_->sizeHint().height());
  agePickerView_->setGeometry(30, kHeadingOffset, inner, AgePickerView::kPreferredHeight);
  ageFlowView_->setGeometry(30, kHeadingOffset + AgePickerView::kPreferredHeight + 20, inner, flowHeight);

  // The button floats over the lower end of the content, which can scroll out from under it.
  const int buttonBottom = h - 10 - int(UtilsStore::bottomExtraHeight());
  confirmButton_->setGeometry(20, buttonBottom - GenerateButton::kHeight, std::max(0, w - 40), GenerateButton::kHeight);
  scrollView_->setContentSize(QSizeF(w, photoHeight + 30 + ageHeight + 10 + GenerateButton::kHeight + 10));
  confirmButton_->raise();
}

void AIAgeChangerViewController::showLoading() {
  if (loadingView_) loadingView_->show();
}

void AIAgeChangerViewController::hideLoading() {
  if (loadingView_) loadingView_->hide();
}

void AIAgeChangerViewController::onBack() { ::onBack(this); }

void AIAgeChangerViewController::checkEnable() {
  if (confirmButton_) GenerateButton::setEnabled(confirmButton_, true);
}

QString AIAgeChangerViewController::targetAge() const {
  // A selected age flow overrides the ruler, whatever age that shows. The 65 applies only while no
  // picker exists.
  if (ageFlowView_ && ageFlowView_->isSelected()) return QStringLiteral("default");
  return QString::number(agePickerView_ ? agePickerView_->currentAge() : 65);
}

void AIAgeChangerViewController::onConfirm() {
  // The photo is checked again here, because onConfirm() is public and can be called without the
  // button.
  if (!selectPhotoView_ || !selectPhotoView_->hasImage()) return;
  TaskProcessor& runner = TaskProcessor::shared();
  // One job per confirm: a repeated tap while the first waits or runs is not a second one.
  if (waitingForQuestionnaire_ || (runner.isRunning() && runner.delegate())) return;
  // Photo and age are taken now and captured by value, so the job uses what was chosen at the tap
  // even if the selection changes before the callback. Copying a QImage only shares its pixel
  // data.
  const QImage photo = *selectPhotoView_->image();
  const QString age = targetAge();
  const bool ageFlow = ageFlowView_->isSelected();
  // The log carries an empty age for the age flow, whereas the job gets "default".
  FeatureLog::log(FeatureEvent::agechanger_btn_generator, FeatureAction::click,
                  {{QStringLiteral("age"), ageFlow ? QString() : QString::number(agePickerView_->currentAge())}});
  // Set before the call: if the callback ran within it, setting the flag afterwards would leave it
  // true and block every later confirm.
  waitingForQuestionnaire_ = true;
  showUserProfilePopupIfNeeded(this, [this, photo, age] {
    waitingForQuestionnaire_ = false;
    startJob(photo, age);
  });
}

void AIAgeChangerViewController::startJob(const QImage& photo, const QString& targetAge) {
  TaskProcessor& runner = TaskProcessor::shared();
  // The runner follows one screen's job at a time; one whose screen has gone gives way.
  if (runner.isRunning() && runner.delegate()) return;
  // The runner is shared, so the delegate, type and counter left by an earlier job are replaced
  // before the upload begins.
  runner.setDelegate(this);
  runner.type = API::TaskCreateType::ageChanger;
  runner.monitorCount = 0;
  // This job passes one photo and the target age; the three optional arguments between them stay
  // empty.
  runner.upload(API::TaskCreateType::ageChanger, photo, std::nullopt, std::nullopt, std::nullopt, targetAge);
}
