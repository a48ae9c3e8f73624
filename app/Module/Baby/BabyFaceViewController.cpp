/*
 * Builds the form for a baby picture, keeps its generate button in step with the choices, and
 * starts the job. Picking a photo or tapping a gender leads to checkEnable(), which opens the
 * button once both photos and a gender are there. A confirm passes through the profile popup to
 * startJob(), which tests the same conditions again before it hands the images to the poller. The
 * poller reports back through the delegate methods of this screen, among them showLoading() and
 * hideLoading(). The widgets are made in viewDidLoad() and placed in viewDidLayoutSubviews(),
 * which relies on all of them being there.
 */
#include "Module/Baby/BabyFaceViewController.h"

#include <QLabel>

#include <algorithm>

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIImageExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/View/LoadingView.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"
#include "Module/Custom/View/GenerateButton.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ScrollView.h"

namespace {

constexpr int kSlotHeight = 208;
constexpr int kGenderHeight = 42;
// Half of kGenderHeight, so the ends of a gender button are full half circles.
constexpr qreal kGenderRadius = 21;

// What one gender button shows, logs and stands for. The colour is a function, so it is asked for
// when the button is made and not when the table is set up.
struct GenderLook {
  API::TaskCreateGender gender;
  const char* title;
  const char* normalImage;
  const char* selectedImage;
  QColor (*selectedColor)();
  FeatureEvent event;
};

// By tag.
const std::array<GenderLook, 3> kGenders{{
    {API::TaskCreateGender::suprise, "suprise", "randomNormal", "randomSelected", &Theme::themeGreen,
     FeatureEvent::babygeb_btn_suprise},
    {API::TaskCreateGender::boy, "boy", "BoyNormal", "BoySelected", &Theme::boyColor, FeatureEvent::babygeb_btn_boy},
    {API::TaskCreateGender::girl, "girl", "girlNormal", "GirlSelected", &Theme::girlColor,
     FeatureEvent::babygeb_btn_girl},
}};

}  // namespace

BabyFaceViewController::BabyFaceViewController(QObject* parent)
    : ZTBaseViewController(parent), poller_(JobPolicy::babyFace()) {}

BabyFaceViewController::~BabyFaceViewController() = default;

// The tag indexes kGenders unchecked, so it must be 0 to 2. The section view has to exist already,
// as it becomes the button's parent.
platform::Button* BabyFaceViewController::makeGenderButton(int tag) {
  const GenderLook& look = kGenders[size_t(tag)];
  auto* button = new platform::Button(chooseGenderSectionView_);
  // onGender() reads this property to find the button's row in kGenders again.
  button->setProperty("tag", tag);
  button->setTitle(localized(QString::fromLatin1(look.title)));
  button->setTitleColor(Theme::themeGreen(), platform::Button::Normal);
  button->setTitleColor(Theme::textOnThemeColor(), platform::Button::Selected);
  // Selected and pressed together is a state of its own; giving it the values of Selected keeps a
  // chosen button's look while a finger is on it. The images and backgrounds below follow the same
  // rule.
  button->setTitleColor(Theme::textOnThemeColor(), platform::Button::Selected | platform::Button::Highlighted);
  button->setTitleFont(Theme::font(Theme::kMedium, 20));
  const QImage normal = platform::imageNamed(QString::fromLatin1(look.normalImage));
  const QImage selected = platform::imageNamed(QString::fromLatin1(look.selectedImage));
  button->setImage(normal, platform::Button::Normal);
  button->setImage(selected, platform::Button::Selected);
  button->setImage(selected, platform::Button::Selected | platform::Button::Highlighted);
  UIButton::setSolidStyle(button, Theme::textColor(0.1), kGenderRadius);
  // Selected, the button lies on the gender's colour, stretched from a small rounded square.
  const qreal side = std::max<qreal>(UtilsStore::screenScale(), kGenderHeight);
  const QImage background = UIImage::imageWithColor(look.selectedColor(), QSizeF(side, side), kGenderRadius);
  // With a side of 42 each cap is 21, the same as the corner radius. The round corners lie wholly
  // inside the caps and keep their shape however wide the button is drawn.
  const QMarginsF caps(side / 2, side / 2, side / 2, side / 2);
  button->setBackgroundImage(background, platform::Button::Selected, caps);
  button->setBackgroundImage(background, platform::Button::Selected | platform::Button::Highlighted, caps);
  button->setAdjustsImageWhenHighlighted(false);
  connect(button, &QAbstractButton::clicked, this, [this, button] { onGender(button); });
  return button;
}

void BabyFaceViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  loadingView_ = new LoadingView(v);
  // Going back from the overlay lets the job go: the screen leaves as its Back button leaves it.
  loadingView_->closeHandler = [this] {
    hideLoading();
    poller_.letGo(this);
    onBack();
  };

  titleButton_ = makeTitleButton(localized(QStringLiteral("baby_face_generator")));
  titleButton_->setParent(v);
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(); });

  scrollView_ = new platform::ScrollView(v);
  QWidget* content = scrollView_->contentView();
  const QFont sectionFont = Theme::font(Theme::kBold, 18);
  choosePhotoSectionView_ = new QWidget(content);
  choosePhotoTitle_ = Theme::makeLabel(localized(QStringLiteral("choose_parents_photo")), sectionFont,
                                       choosePhotoSectionView_, Theme::textColor(0.5));
  chooseGenderSectionView_ = new QWidget(content);
  chooseGenderTitle_ = Theme::makeLabel(localized(QStringLiteral("choose_babys_gender")), sectionFont,
                                        chooseGenderSectionView_, Theme::textColor(0.5));

  for (QLabel* title : {choosePhotoTitle_, chooseGenderTitle_}) title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  momPhotoView_ = new CustomSwapSelectPhotoView(localized(QStringLiteral("moms_photo")), choosePhotoSectionView_);
  dadPhotoView_ = new CustomSwapSelectPhotoView(localized(QStringLiteral("dads_photo")), choosePhotoSectionView_);
  // The last callback runs checkEnable(), as this photo may be the one choice still missing.
  momPhotoView_->setTapToPick(
      this, [] { FeatureLog::log(FeatureEvent::babygeb_btn_momphoto, FeatureAction::click); },
      [this] { checkEnable(); });
  dadPhotoView_->setTapToPick(
      this, [] { FeatureLog::log(FeatureEvent::babygeb_btn_dadpohoto, FeatureAction::click); },
      [this] { checkEnable(); });

  // Needs chooseGenderSectionView_ from above, and must come before the layout below, which places
  // all three buttons.
  for (int tag = 0; tag < 3; ++tag) genderButtons_[size_t(tag)] = makeGenderButton(tag);

  confirmButton_ = GenerateButton::make(localized(QStringLiteral("generator")));
  confirmButton_->setParent(v);
  // Nothing is chosen yet; checkEnable() opens the button later.
  GenerateButton::setEnabled(confirmButton_, false);
  connect(confirmButton_, &QAbstractButton::clicked, this, [this] { onConfirm(); });

  for (QWidget* w : std::initializer_list<QWidget*>{titleButton_, scrollView_, choosePhotoSectionView_,
                                                     chooseGenderSectionView_, choosePhotoTitle_, chooseGenderTitle_,
                                                     momPhotoView_, dadPhotoView_, confirmButton_})
    w->show();
  for (platform::Button* b : genderButtons_) b->show();
  // Runs the layout by hand now that the widgets exist, since an earlier pass would have returned
  // without placing them.
  viewDidLayoutSubviews();
  FeatureLog::log(FeatureEvent::babygeb_page, FeatureAction::view);
}

void BabyFaceViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  // A layout pass can come before viewDidLoad() has built the form. The scroll view stands for the
  // other widgets here, so they must all be made before the next pass.
  if (!scrollView_) return;
  const int w = view()->width();
  const int h = view()->height();
  layoutTitleButton(titleButton_, view());
  const int top = int(UtilsStore::topBarHeight()) + 10;
  scrollView_->setGeometry(0, top, w, std::max(0, h - top));

  // Two sections one under the other, each a title and what is chosen under it.
  const int half = std::max(0, (w - 60 - 15) / 2);
  const int photoHeight = 51 + kSlotHeight;
  choosePhotoSectionView_->setGeometry(0, 0, w, photoHeight);
  choosePhotoTitle_->setGeometry(30, 0, std::max(0, w - 60), choosePhotoTitle_->sizeHint().height());
  momPhotoView_->setGeometry(30, 51, half, kSlotHeight);
  // Placed from the right edge, so a pixel lost in halving goes to the gap. With a width of 390,
  // half is 315 / 2 = 157: the first slot covers 30 to 187 and this one starts at 203, a gap of 16
  // instead of 15.
  dadPhotoView_->setGeometry(w - 30 - half, 51, half, kSlotHeight);

  // The title's 51, two rows of 42 and 15 between them make 150. With 259 for the photos and 40
  // between the sections, the content is 449 high.
  const int genderHeight = 51 + kGenderHeight + 15 + kGenderHeight;
  chooseGenderSectionView_->setGeometry(0, photoHeight + 40, w, genderHeight);
  chooseGenderTitle_->setGeometry(30, 0, std::max(0, w - 60), chooseGenderTitle_->sizeHint().height());
  randomGenderButton()->setGeometry(30, 51, std::max(0, w - 60), kGenderHeight);
  const int genderTop = 51 + kGenderHeight + 15;
  boyGenderButton()->setGeometry(30, genderTop, half, kGenderHeight);
  girlGenderButton()->setGeometry(w - 30 - half, genderTop, half, kGenderHeight);
  for (platform::Button* b : genderButtons_) UIButton::layoutImageTitle(b, ButtonImagePosition::left, 8);

  // The content ends with the gender section; the button lies over the scroll view.
  scrollView_->setContentSize(QSizeF(w, photoHeight + 40 + genderHeight));
  // Measured up from the bottom of the view, not of the content, so the button stays in place
  // while the form scrolls.
  const int buttonBottom = h - 10 - int(UtilsStore::bottomExtraHeight());
  confirmButton_->setGeometry(20, buttonBottom - GenerateButton::kHeight, std::max(0, w - 40), GenerateButton::kHeight);
  // The scroll view reaches down to the bottom of the screen, so the button has to lie above it to
  // be seen and tapped.
  confirmButton_->raise();
}

void BabyFaceViewController::showLoading() {
  // The pointer is empty before the view has loaded and becomes empty if the overlay is destroyed,
  // so both methods test it.
  if (loadingView_) loadingView_->show();
}
void BabyFaceViewController::hideLoading() {
  if (loadingView_) loadingView_->hide();
}

void BabyFaceViewController::onGender(platform::Button* button) {
  // Works as a radio group: the tapped button is selected and the others are cleared, so a second
  // tap on the chosen one leaves it chosen.
  for (platform::Button* b : genderButtons_) b->setSelected(b == button);
  const int tag = button ? button->property("tag").toInt() : -1;
  // Guards the table lookup; a missing button gives -1 and reads nothing.
  if (tag >= 0 && tag < int(kGenders.size())) {
    gender = kGenders[size_t(tag)].gender;
    FeatureLog::log(kGenders[size_t(tag)].event, FeatureAction::click);
  }
  checkEnable();
}

void BabyFaceViewController::checkEnable() {
  // The confirm button is made after both photo views, so once it exists they can be used without
  // a test.
  if (!confirmButton_) return;
  // The gender is an optional, so this asks whether one was chosen, not which; the surprise counts
  // like the other two.
  GenerateButton::setEnabled(confirmButton_, momPhotoView_->hasImage() && dadPhotoView_->hasImage() && gender);
}

// The leading :: reaches the free function; the plain name would find this member, which takes no
// argument.
void BabyFaceViewController::onBack() { ::onBack(this); }

void BabyFaceViewController::onConfirm() {
  FeatureLog::log(FeatureEvent::babygeb_btn_gogenertor, FeatureAction::click);
  // The job is handed over as a callback, so it starts when the popup's step calls it and not
  // necessarily within this tap.
  showUserProfilePopupIfNeeded(this, [this] { startJob(); });
}

void BabyFaceViewController::startJob() {
  // The state of the button is not enough here, because the callback may run some time after the
  // tap. The images are dereferenced below, so both must be present.
  if (!momPhotoView_ || !momPhotoView_->hasImage() || !dadPhotoView_->hasImage() || !gender) return;
  // A second confirm while the job runs is not a second job.
  if (poller_.isRunning()) return;
  // The delegate, the type and a counter back at zero are set before upload(), so the new job
  // starts without values from the last one.
  poller_.setDelegate(this);
  poller_.type = API::TaskCreateType::aiBaby;
  poller_.monitorCount = 0;
  poller_.upload(API::TaskCreateType::aiBaby, *momPhotoView_->image(), std::nullopt, *dadPhotoView_->image(), gender);
}
