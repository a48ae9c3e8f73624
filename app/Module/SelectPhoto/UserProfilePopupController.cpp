/*
 * Runs a three-step questionnaire in a bottom sheet: favourite features, age range and gender. One
 * controller serves as data source and delegate for three lists placed side by side in a scroll
 * view, and tells them apart by pointer. currentIndex_ drives everything: onConfirm logs the
 * step's answer and advances it, then updateStage refreshes the texts and the visible page, or
 * closes the sheet after the last step. Both ways out, the close button and the last step, end in
 * onDismiss, which runs onDismissHandler once the sheet is gone. Answers are optional, so a step
 * can be confirmed with nothing chosen.
 */
#include "Module/SelectPhoto/UserProfilePopupController.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Common/Extension/RoundedView.h"
#include "Common/Extension/TagsFlowLayout.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/ProgressIndicatorView.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Core/UtilsText.h"
#include "Module/Setting/Gender.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageAssets.h"

using platform::IndexPath;

namespace {

constexpr qreal kTitleFontSize = 24;
constexpr int kTitleMaxLines = 2;
constexpr qreal kItemHeight = 52;
// Used both by the layouts and by insetForSectionAt. The item widths in sizeForItemAt count on its
// 20 points at the left and right.
const QMarginsF kSectionInset(20, 10, 20, 10);  // left, top, right, bottom

// The largest size, down to half of `size`, at which `text` in `family` fits `lines`
// lines of `width`: the label shrinks its font rather than cut the question off.
qreal fittingFontSize(const QString& family, qreal size, const QString& text, qreal width, int lines) {
  // Without a width there is nothing to fit against, so the wanted size is kept.
  if (width <= 0) return size;
  // Goes down a whole point at a time. From 24 it tries 24, 23 and so on to 13, and settles for 12
  // even if the text still does not fit.
  for (qreal s = size; s > size / 2; s -= 1) {
    const QFontMetricsF fm(Theme::font(family, s));
    // The height of 1e6 leaves the text free to wrap to as many lines as it needs, so the result
    // shows the real height at this width.
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    // The half point absorbs rounding in the font metrics, which could otherwise reject a size
    // that fits exactly.
    if (r.height() <= fm.lineSpacing() * lines + 0.5) return s;
  }
  return size / 2;
}

// The one-line subtitle's size: shrunk until the text fits the width.
qreal fittingLineFontSize(const QString& family, qreal size, const QString& text, qreal width) {
  if (width <= 0) return size;
  // Steps of half a point, again no further than half the wanted size: 14 can shrink to 7. Text
  // still too wide at that size is accepted as it is.
  qreal s = size;
  while (s > size / 2 && QFontMetricsF(Theme::font(family, s)).horizontalAdvance(text) > width) s -= 0.5;
  return s;
}

}  // namespace

// ---- TagCollectionViewCell -------------------------------------------------------------

TagCollectionViewCell::TagCollectionViewCell(QWidget* parent) : platform::CollectionViewCell(parent) {
  tagLabel_ = Theme::makeLabel(QString(), Theme::font(Theme::kBold, 14), this, Theme::textColor(0.5));
  tagLabel_->setWordWrap(false);
  // Lets clicks on the text pass through to the cell, so the whole chip reacts and not just its
  // margins.
  tagLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Cells are reused for other rows, so both the text and the colour are set every time. Setting the
// colour only for a selected cell would leave the green on a later, unselected one.
void TagCollectionViewCell::configure(const QString& title, bool selected) {
  chosen_ = selected;
  tagLabel_->setText(title);
  QPalette p = tagLabel_->palette();
  p.setColor(QPalette::WindowText, selected ? Theme::themeGreen() : Theme::textColor(0.5));
  tagLabel_->setPalette(p);
}

void TagCollectionViewCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  p.fillPath(path, Theme::background());
}

void TagCollectionViewCell::resizeEvent(QResizeEvent*) {
  // 15 points from each side, vertically centred.
  const int h = tagLabel_->sizeHint().height();
  // The 30 points taken off here are the 30 that sizeForItemAt adds to a feature chip's text
  // width. Change both together or the text is cut.
  tagLabel_->setGeometry(15, (height() - h) / 2, std::max(0, width() - 30), h);
}

// ---- The option tables -----------------------------------------------------------------

const QList<UserProfilePopupController::FeatureList>& UserProfilePopupController::allFeatures() {
  // The order here is the order of the chips: the constructor copies this list to featureList_,
  // and a row number is an index into it.
  static const QList<FeatureList> all{
      FeatureList::favourite_features_swap_face,   FeatureList::favourite_features_age_changer,
      FeatureList::favourite_features_baby_face,   FeatureList::favourite_features_video_face,
      FeatureList::favourite_features_photo_dance, FeatureList::favourite_features_swap_gender,
      FeatureList::other,
  };
  return all;
}

// The string has two uses, as the value logged for a chosen feature and as the localisation key of
// its title. Renaming one changes both.
QString UserProfilePopupController::rawValue(FeatureList feature) {
  switch (feature) {
    case FeatureList::favourite_features_swap_face:
      return QStringLiteral("favourite_features_swap_face");
    case FeatureList::favourite_features_age_changer:
      return QStringLiteral("favourite_features_age_changer");
    case FeatureList::favourite_features_baby_face:
      return QStringLiteral("favourite_features_baby_face");
    case FeatureList::favourite_features_video_face:
      return QStringLiteral("favourite_features_video_face");
    case FeatureList::favourite_features_photo_dance:
      return QStringLiteral("favourite_features_photo_dance");
    case FeatureList::favourite_features_swap_gender:
      return QStringLiteral("favourite_features_swap_gender");
    case FeatureList::other:
      return QStringLiteral("other");
  }
  return {};
}

std::optional<UserProfilePopupController::FeatureList> UserProfilePopupController::featureFromRawValue(
    const QString& raw) {
  // Searches the same list with rawValue, so the two directions cannot drift apart. Text that
  // matches no feature gives nullopt.
  for (FeatureList f : allFeatures())
    if (rawValue(f) == raw) return f;
  return std::nullopt;
}

QString UserProfilePopupController::title(FeatureList feature) { return localized(rawValue(feature)); }

const QStringList& UserProfilePopupController::ageValues() {
  // The first and last entries are localisation keys, while the ranges between them are shown as
  // written. ageTitle relies on these positions, so a new worded entry in the middle would appear
  // untranslated.
  static const QStringList values{QStringLiteral("under_18"), QStringLiteral("18-24"), QStringLiteral("25-34"),
                                  QStringLiteral("35-44"),    QStringLiteral("45-60"), QStringLiteral("over_60")};
  return values;
}

QString UserProfilePopupController::ageTitle(int row) {
  if (row < 0 || row >= ageValues().size()) return {};
  const QString& value = ageValues()[row];
  // Row 0 looks up "under_18" and row 5 "over_60"; row 1 returns "18-24" unchanged.
  return row == 0 || row == ageValues().size() - 1 ? localized(value) : value;
}

const QStringList& UserProfilePopupController::genderValues() {
  static const QStringList values = [] {
    QStringList v;
    // Follows the order of kAllGenders, so the row stored under kGenderIndexKey is also a position
    // in that list.
    for (Gender g : kAllGenders) v << textKey(g);
    return v;
  }();
  return values;
}

// ---- The sheet ---------------------------------------------------------------------------

qreal UserProfilePopupController::sheetHeight(qreal screenHeight) { return screenHeight - screenHeight / 852 * 259; }

UserProfilePopupController::UserProfilePopupController()
    : customTransitioningDelegate_(new TransitioningDelegate(this)), featureList_(allFeatures()) {
  // The height is worked out when the transition asks for it. A screen 852 high gives 852 - 259 =
  // 593, and other heights scale in proportion.
  customTransitioningDelegate_->containerViewHeight = [] { return sheetHeight(UtilsStore::screenHeight()); };
  // The transition and the custom style are set at construction, so they are in place before a
  // caller can present the sheet.
  setTransitioningDelegate(customTransitioningDelegate_);
  setModalPresentationStyle(platform::ModalPresentationStyle::Custom);
}

UserProfilePopupController::~UserProfilePopupController() = default;

void UserProfilePopupController::loadView() {
  // Transparent: above the panel the presentation's backdrop shows through, and clicks
  // there end here, doing nothing.
  setView(new QWidget);
}

platform::CollectionView* UserProfilePopupController::makeList(platform::CollectionViewFlowLayout* layout) {
  // The list becomes a child of the scroll view's content, so scrollView_ must exist before the
  // first call.
  auto* list = new platform::CollectionView(layout, scrollView_->contentView());
  list->registerCell<TagCollectionViewCell>(kReuseIdentifier);
  list->setDataSource(this);
  list->setDelegate(this);
  return list;
}

void UserProfilePopupController::viewDidLoad() {
  ViewController::viewDidLoad();
  QWidget* root = view();
  const qreal screenW = UtilsStore::screenWidth();

  containerView_ = new RoundedView(Theme::sheetBackground(), 21, root);
  // Only the upper corners are rounded, as the panel's lower edge meets the bottom of the screen.
  containerView_->setCornerRadius(21, RoundedView::TopLeft | RoundedView::TopRight);
  containerView_->setObjectName(QStringLiteral("containerView"));

  indicatorView_ = new ProgressIndicatorView(containerView_);
  indicatorView_->setTotalIndicators(kStepCount);
  indicatorView_->resize(indicatorView_->sizeHint());

  closeButton_ = new platform::Button(containerView_);
  closeButton_->setImage(platform::imageNamed(QStringLiteral("closeCircular")), platform::Button::Normal);
  closeButton_->setContentEdgeInsets({});
  closeButton_->resize(40, 40);

  titleLabel_ = new QLabel(containerView_);
  titleLabel_->setWordWrap(true);
  titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  subtitleLabel_ = Theme::makeLabel(QString(), Theme::font(Theme::kRegular, 14), containerView_, Theme::textColor(0.5));
  subtitleLabel_->setWordWrap(false);
  subtitleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The steps' pages: moved only by the steps, never by the user.
  scrollView_ = new platform::ScrollView(containerView_);
  scrollView_->setScrollEnabled(false);

  auto* tags = new TagsFlowLayout(TagsFlowLayout::LayoutAlignment::left);
  tags->setMinimumInteritemSpacing(10);
  tags->setMinimumLineSpacing(15);
  tags->setSectionInset(kSectionInset);
  aiTypeCollectionView_ = makeList(tags);
  // Looping over the addresses of the two members lets the body store each new list in its field.
  // Each list gets a layout of its own.
  for (platform::CollectionView** list : {&ageCollectionView_, &genderCollectionView_}) {
    auto* flow = new platform::CollectionViewFlowLayout;
    flow->setMinimumLineSpacing(15);
    flow->setMinimumInteritemSpacing(10);
    flow->setSectionInset(kSectionInset);
    *list = makeList(flow);
  }

  confirmButton_ = makeTextButton(localized(QStringLiteral("continue")), Theme::font(Theme::kBold, 21),
                                  Theme::textOnThemeColor());
  confirmButton_->setParent(containerView_);
  confirmButton_->setContentEdgeInsets({});
  // The root view may have no size yet, so the gradients are made for the frame the button will
  // get: screen width less 40, by 65. layoutPanel uses the same numbers.
  const QRectF buttonFrame(0, 0, screenW - 40, 65);
  UIButton::setGradientStyle(confirmButton_, UtilsStore::themeGradientColors(), buttonFrame, 16, {0, 0.5},
                             {1, 0.5});
  UIView::setGradientBorder(confirmButton_, UtilsStore::fadeWhiteColors(), std::nullopt, buttonFrame, std::nullopt, 1,
                            16, {0, 0.5}, {1, 0.5});

  UIButton::custom_button_addWithAction(
      closeButton_, platform::bound(this, [this] { onDismiss(); }), platform::TouchUpInside);
  UIButton::custom_button_addWithAction(
      confirmButton_, platform::bound(this, [this] { onConfirm(); }), platform::TouchUpInside);

  // The texts go in before the layout, because layoutPanel takes the title's height from its
  // wrapped text.
  setTexts(QStringLiteral("favourite_features"), QStringLiteral("select_all_apply"));
  layoutPanel();

  FeatureLog::log(FeatureEvent::user_info_page, FeatureAction::show);
}

void UserProfilePopupController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  layoutPanel();
}

void UserProfilePopupController::layoutPanel() {
  QWidget* root = viewIfLoaded();
  // Layout can be asked for before viewDidLoad has built the panel.
  if (!root || !containerView_) return;
  const qreal screenW = UtilsStore::screenWidth();
  // Before the root view has been given a size, the screen's size stands in, so the call from
  // viewDidLoad already gives usable frames.
  const int w = root->width() > 0 ? root->width() : qRound(screenW);
  const int rootH = root->height() > 0 ? root->height() : qRound(UtilsStore::screenHeight());
  const int h = qRound(sheetHeight(UtilsStore::screenHeight()));
  // The panel sits at the bottom of the root view. With a root and a screen both 852 high it is
  // 593 high and starts at y = 259.
  containerView_->setGeometry(0, rootH - h, w, h);

  indicatorView_->move(20, 37);
  const int indicatorBottom = indicatorView_->y() + indicatorView_->height();
  // Centred vertically on the step indicator, although the two differ in height; its right edge is
  // 10 points from the panel's.
  closeButton_->move(w - 10 - closeButton_->width(),
                     qRound(indicatorView_->y() + indicatorView_->height() / 2.0 - closeButton_->height() / 2.0));

  const int textW = std::max(0, w - 40);
  titleLabel_->setGeometry(20, indicatorBottom + 15, textW, titleLabel_->heightForWidth(textW));
  subtitleLabel_->setGeometry(20, titleLabel_->geometry().bottom() + 1 + 10, textW,
                              subtitleLabel_->sizeHint().height());

  confirmButton_->setGeometry(20, h - 30 - 65, std::max(0, w - 40), 65);

  // A fixed distance below the indicator, not below the subtitle. The lists therefore keep their
  // place when the title takes one line in one step and two in another.
  const int pagesTop = indicatorBottom + 129;
  const int pagesBottom = confirmButton_->y() - 15;
  scrollView_->setGeometry(0, pagesTop, w, std::max(0, pagesBottom - pagesTop));
  const QSize page = scrollView_->size();
  const QList<platform::CollectionView*> lists{aiTypeCollectionView_, ageCollectionView_, genderCollectionView_};
  // Page i starts i page widths to the right. With pages 390 wide the lists begin at 0, 390 and
  // 780, and showing a step means scrolling to its start.
  for (int i = 0; i < lists.size(); ++i) lists[i]->setGeometry(page.width() * i, 0, page.width(), page.height());
  scrollView_->setContentSize(QSizeF(page.width() * lists.size(), page.height()));
  // The page of the current step stays in view when the window changes size.
  if (currentIndex_ < kStepCount && !dismissing_)
    scrollView_->setContentOffset(QPointF(std::trunc(screenW) * currentIndex_, 0), false);
}

void UserProfilePopupController::setTexts(const QString& topicKey, const QString& subtitleKey) {
  if (!titleLabel_) return;
  // The opening words depend on currentIndex_, so the index has to be updated before this is
  // called.
  const QString lead = localized(currentIndex_ == 0 ? QStringLiteral("what_are_you") : QStringLiteral("what_is_you"));
  const QString topic = localized(topicKey);
  // The three coloured parts are measured as one string, since they wrap together. All of them
  // then get the same font size.
  const QString whole = lead + topic + QStringLiteral("?");
  const qreal width = std::max<qreal>(0, UtilsStore::screenWidth() - 40);
  const qreal size = fittingFontSize(Theme::kBlack, kTitleFontSize, whole, width, kTitleMaxLines);
  const QFont font = Theme::font(Theme::kBlack, size);
  platform::AttributedString text(lead, {font, Theme::textColor(), std::nullopt});
  text.append(topic, {font, Theme::themeGreen(), std::nullopt});
  text.append(QStringLiteral("?"), {font, Theme::textColor(), std::nullopt});
  platform::setAttributedText(titleLabel_, text);

  const QString subtitle = localized(subtitleKey);
  subtitleLabel_->setFont(Theme::font(Theme::kRegular, fittingLineFontSize(Theme::kRegular, 14, subtitle, width)));
  subtitleLabel_->setText(subtitle);
}

void UserProfilePopupController::updateStage() {
  // Loads the view if necessary, because the lines below use widgets made in viewDidLoad.
  if (!isViewLoaded()) view();
  indicatorView_->setCurrentIndicatorIndex(currentIndex_);
  switch (currentIndex_) {
    case 0:
      setTexts(QStringLiteral("favourite_features"), QStringLiteral("select_all_apply"));
      break;
    case 1:
      setTexts(QStringLiteral("age_range"), QStringLiteral("select_content_provide_better_services"));
      break;
    case 2:
      setTexts(QStringLiteral("gender"), QStringLiteral("select_content_provide_better_services"));
      break;
    default:
      break;
  }
  // Confirming the third step raises the index to 3, which has no page or texts; the sheet closes
  // instead.
  if (currentIndex_ >= kStepCount) {
    onDismiss();
    return;
  }
  // The new title may have a different number of lines, so the subtitle below it has to be placed
  // again.
  layoutPanel();
  scrollView_->setContentOffset(QPointF(std::trunc(UtilsStore::screenWidth()) * currentIndex_, 0), true);
}

void UserProfilePopupController::onConfirm() {
  // Ignores clicks that arrive while the sheet is closing, which would otherwise log an answer a
  // second time or move past the last step.
  if (dismissing_ || currentIndex_ >= kStepCount) return;
  switch (currentIndex_) {
    case 0: {
      QStringList chosen;
      for (const IndexPath& ip : std::as_const(selectedFeature_))
        if (ip.item >= 0 && ip.item < featureList_.size()) chosen << rawValue(featureList_[ip.item]);
      FeatureLog::log(FeatureEvent::user_info_continue, FeatureAction::click,
                      {{QStringLiteral("fav_features"), chosen}});
      break;
    }
    case 1: {
      // QList::value gives an empty string for a row out of range, the same result as no choice at
      // all.
      const QString age = selectedAge_ ? ageValues().value(selectedAge_->item) : QString();
      FeatureLog::log(FeatureEvent::user_info_continue, FeatureAction::click, {{QStringLiteral("age"), age}});
      platform::UserDefaults& defaults = platform::UserDefaults::standard();
      // Written even when nothing was chosen: the empty string then replaces an age stored before.
      defaults.set(kUserAgeKey, age);
      defaults.synchronize();
      break;
    }
    case 2: {
      // The gender is only logged here; didSelectItemAt has already stored the row.
      const QString gender = selectedGender_ ? genderValues().value(selectedGender_->item) : QString();
      FeatureLog::log(FeatureEvent::user_info_continue, FeatureAction::click, {{QStringLiteral("gender"), gender}});
      break;
    }
    default:
      break;
  }
  // The index moves first because updateStage reads it to pick the texts, the page or the end.
  ++currentIndex_;
  updateStage();
}

void UserProfilePopupController::onDismiss() {
  // A second click during the closing animation must not start another dismissal or run the
  // handler again.
  if (dismissing_) return;
  dismissing_ = true;
  // Taken out now: the sheet is destroyed by the time the dismissal completes.
  std::function<void()> handler = std::move(onDismissHandler);
  // A moved-from std::function is valid but its content is unspecified, so it is emptied
  // explicitly.
  onDismissHandler = nullptr;
  dismiss(true, [handler = std::move(handler)] {
    if (handler) handler();
  });
}

// ---- The three lists -------------------------------------------------------------------

int UserProfilePopupController::numberOfItemsInSection(platform::CollectionView* cv, int) {
  if (cv == aiTypeCollectionView_) return int(featureList_.size());
  if (cv == ageCollectionView_) return int(ageValues().size());
  if (cv == genderCollectionView_) return int(genderValues().size());
  return 0;
}

platform::CollectionViewCell* UserProfilePopupController::cellForItemAt(platform::CollectionView* cv,
                                                                        const IndexPath& ip) {
  auto* cell = cv->dequeueReusableCell<TagCollectionViewCell>(kReuseIdentifier, ip);
  // The data source has to return a cell, so when the typed request yields none the untyped one is
  // returned without being configured.
  if (!cell) return cv->dequeueReusableCell(kReuseIdentifier, ip);
  if (cv == aiTypeCollectionView_) {
    cell->configure(title(featureList_.value(ip.item)), selectedFeature_.contains(ip));
  } else if (cv == ageCollectionView_) {
    // An empty optional compares unequal to any index path, so no row is highlighted before the
    // first choice.
    cell->configure(ageTitle(ip.item), selectedAge_ == ip);
  } else if (cv == genderCollectionView_) {
    cell->configure(localized(genderValues().value(ip.item)), selectedGender_ == ip);
  }
  return cell;
}

void UserProfilePopupController::didSelectItemAt(platform::CollectionView* cv, const IndexPath& ip) {
  if (dismissing_) return;
  if (cv == aiTypeCollectionView_) {
    // A toggle: remove reports whether the path was in the set, and if it was not, it is inserted.
    // Any number of features can be chosen, and only the touched chip needs redrawing.
    if (!selectedFeature_.remove(ip)) selectedFeature_.insert(ip);
    cv->reloadItems({ip});
  } else if (cv == ageCollectionView_) {
    selectedAge_ = ip;
    // With a single choice the previously selected row has to lose its colour as well, so the
    // whole list is reloaded.
    cv->reloadData();
  } else if (cv == genderCollectionView_) {
    selectedGender_ = ip;
    // Kept at once: the gender counts even when the sheet is closed without continuing.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.set(kGenderIndexKey, ip.item);
    defaults.synchronize();
    cv->reloadData();
  }
}

std::optional<QSizeF> UserProfilePopupController::sizeForItemAt(platform::CollectionView* cv,
                                                                 platform::CollectionViewLayout*,
                                                                 const IndexPath& ip) {
  const qreal screenW = UtilsStore::screenWidth();
  // A chip sizes itself to its label: the text's width in the label's font and 15 points
  // on each side (measured in a smaller font it would cut its own text off).
  if (cv == aiTypeCollectionView_)
    return QSizeF(std::ceil(textWidth(Theme::font(Theme::kBold, 14), title(featureList_.value(ip.item)))) + 30,
                  kItemHeight);
  // Two columns: the insets of 20 on each side and the gap of 10 make up the 50. On a screen 390
  // wide each item is 170, and 20 + 170 + 10 + 170 + 20 = 390.
  if (cv == ageCollectionView_) return QSizeF((screenW - 50) * 0.5, kItemHeight);
  // The width between the two insets, which puts one gender on each line.
  if (cv == genderCollectionView_) return QSizeF(screenW - 40, kItemHeight);
  return std::nullopt;
}

std::optional<QMarginsF> UserProfilePopupController::insetForSectionAt(platform::CollectionView*,
                                                                        platform::CollectionViewLayout*, int) {
  // The same inset the layouts were given, so both sources agree whichever one is consulted.
  return kSectionInset;
}
