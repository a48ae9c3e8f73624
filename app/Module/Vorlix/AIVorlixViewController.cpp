/*
 * Builds a page with a title, a settings button and a two-section tool list, and reports the
 * user's taps as log events. Each answer to the list request is split into surpportList and
 * disableList, then the table is reloaded and reads its counts and cards back from those two
 * lists. Row taps end in openTool(), votes in onSpeedUp(); both log with the same profile
 * parameters. The vote set is separate from the lists, so it outlasts a reload. The lists must
 * only change together with a reload, because cells are looked up by index.
 */
#include "Module/Vorlix/AIVorlixViewController.h"

#include <QLabel>

#include "API/API.h"
#include "Common/Extension/NSAttributedStringExtension.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Baby/BabyFaceViewController.h"
#include "Module/Setting/Gender.h"
#include "Module/Setting/SettingViewController.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "Module/Vorlix/VorlixToolKind.h"
#include "Module/Vorlix/View/AIVorlixFeatrueCell.h"
#include "Module/Vorlix/View/AIVorlixFeatrueComingSoonCell.h"
#include "platform/foundation/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewListLayout.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// Each identifier is used twice, once to register a view type and once to dequeue it; both uses
// must name the same type, since the dequeue asks for a concrete cell class.
const QString kFeatrueCell = QStringLiteral("AIVorlixFeatrueCell");
const QString kComingSoonCell = QStringLiteral("AIVorlixFeatrueComingSoonCell");
const QString kVoteHeader = QStringLiteral("VorlixVoteHeaderView");

constexpr int kTitleTop = 65;
constexpr int kSideMargin = 20;
constexpr int kTableGap = 27;
constexpr qreal kEstimatedRowHeight = 87;

}  // namespace

// ---- section header --------------------------------------------------------------------

VorlixVoteHeaderView::VorlixVoteHeaderView(QWidget* parent) : CollectionReusableView(parent) {
  titleLabel_ = new QLabel(this);
  titleLabel_->setTextFormat(Qt::PlainText);
  // Wrapping is what makes heightForWidth() in resizeEvent() grow when the text needs a second
  // line.
  titleLabel_->setWordWrap(true);
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setFont(Theme::font(Theme::kBold, 16));
  setLabelTextColor(titleLabel_, Theme::textColor(0.5));
  titleLabel_->setText(localized(QStringLiteral("vote_to_features")));
}

// The label gets the smallest of its wrapped height, two lines and the header's own height. With a
// line spacing of 20 in a header 59 high, a text of three lines is held to 40 and starts at (59 -
// 40) / 2 = 9.
void VorlixVoteHeaderView::resizeEvent(QResizeEvent* e) {
  CollectionReusableView::resizeEvent(e);
  // Centred, at most two lines, never above the header's top.
  const int w = width();
  const int h = std::min({titleLabel_->heightForWidth(w), 2 * titleLabel_->fontMetrics().lineSpacing(), height()});
  titleLabel_->setGeometry(0, std::max(0, (height() - h) / 2), w, h);
}

// ---- screen ----------------------------------------------------------------------------

AIVorlixViewController::AIVorlixViewController(QObject* parent) : ZTBaseViewController(parent) {}

AIVorlixViewController::~AIVorlixViewController() = default;

// The order matters: views first, then the table's delegate and data source, then a first layout,
// and the request last, so that even an answer delivered at once finds the table ready.
void AIVorlixViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();

  // Created first, so its later siblings are stacked above it.
  bgImageView_ = new platform::ImageView(platform::imageNamed(QStringLiteral("bg_common")), v);
  bgImageView_->setObjectName(QStringLiteral("bgImageView"));
  bgImageView_->setContentMode(platform::ImageView::ContentMode::ScaleToFill);

  titleLabel_ = new QLabel(v);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  // The text set below is HTML made from two coloured runs, so the label has to read it as rich
  // text.
  titleLabel_->setTextFormat(Qt::RichText);
  const QFont titleFont = Theme::font(Theme::kBlack, 28);
  // The blank between the two words belongs to the first run; the second run is appended straight
  // after it in green.
  platform::AttributedString title = NSAttributedString::withLineSpacing(
      platform::AttributedString(localized(QStringLiteral("vorlix")) + QLatin1Char(' ')), titleFont, Theme::textColor());
  title.append(NSAttributedString::withLineSpacing(platform::AttributedString(localized(QStringLiteral("ai"))),
                                                   titleFont, Theme::themeGreen()));
  titleLabel_->setFont(titleFont);
  titleLabel_->setText(title.toHtml());

  settingsButton_ = new platform::Button(v);
  settingsButton_->setObjectName(QStringLiteral("settingsButton"));
  settingsButton_->setImage(platform::imageNamed(QStringLiteral("user")));
  connect(settingsButton_, &QAbstractButton::clicked, this, &AIVorlixViewController::onSettings);

  auto* layout = new platform::CollectionViewListLayout;
  layout->setEstimatedRowHeight(kEstimatedRowHeight);
  tableView_ = new platform::CollectionView(layout, v);
  tableView_->setObjectName(QStringLiteral("tableView"));
  tableView_->setAutoFillBackground(false);
  // Registered before the data source is set, so the first cell or header asked for already has a
  // type behind its identifier.
  tableView_->registerCell<AIVorlixFeatrueCell>(kFeatrueCell);
  tableView_->registerCell<AIVorlixFeatrueComingSoonCell>(kComingSoonCell);
  tableView_->registerSupplementaryView<VorlixVoteHeaderView>(platform::kElementKindSectionHeader, kVoteHeader);
  // Room under the last card for the main screen's tab bar.
  tableView_->setContentInset(QMarginsF(0, 0, 0, UtilsStore::bottomSafeInset() + 69));
  refreshControl_ = new platform::RefreshControl;
  refreshControl_->setObjectName(QStringLiteral("refreshControl"));
  refreshControl_->setOverrideUserInterfaceStyle(platform::RefreshControl::InterfaceStyle::Dark);
  connect(refreshControl_, &platform::RefreshControl::valueChanged, this, &AIVorlixViewController::onRefresh);
  tableView_->setRefreshControl(refreshControl_);
  tableView_->setDelegate(this);
  tableView_->setDataSource(this);

  layoutViews();
  requestTools();
}

void AIVorlixViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  layoutViews();
}

// Runs at the end of viewDidLoad() and again on every layout pass. The table is the last of the
// placed views to be created, so testing it alone also covers the background, title and button.
void AIVorlixViewController::layoutViews() {
  QWidget* v = view();
  if (!tableView_) return;
  const int w = v->width(), h = v->height();
  bgImageView_->setGeometry(0, 0, w, h);
  const QSize title = titleLabel_->sizeHint();
  // The width is capped where the view ends: in a view 375 wide the title may take 355 from x =
  // 20. The inner max keeps the cap from going negative in a very narrow view.
  titleLabel_->setGeometry(kSideMargin, kTitleTop, std::min(title.width(), std::max(0, w - kSideMargin)), title.height());
  const QSize settings = settingsButton_->sizeHint();
  // The button is centred on the title's middle line. A title 40 high has its centre at 85, so a
  // button 32 high starts at 69.
  const int titleCentre = kTitleTop + title.height() / 2;
  settingsButton_->setGeometry(w - kSideMargin - settings.width(), titleCentre - settings.height() / 2, settings.width(),
                               settings.height());
  // The table follows the title's real height: 65 + 40 + 27 = 132 for a title 40 high, which
  // leaves 535 in a view 667 high. A view shorter than that gives the table height 0.
  const int tableTop = kTitleTop + title.height() + kTableGap;
  platform::setViewFrame(tableView_, QRect(0, tableTop, w, std::max(0, h - tableTop)));
}

// ---- the list --------------------------------------------------------------------------

void AIVorlixViewController::requestTools() {
  // The flag and the text of the answer are dropped; an empty optional is what counts as failure.
  // One request may answer twice, stored list first, so the handler must cope with repeats.
  API::postBean<VorlixTools>(API::vorlix_tools, {}, true, this,
                             [this](bool, std::optional<VorlixTools> data, const QString&) { onVorlixTools(data); });
}

void AIVorlixViewController::onRefresh() { requestTools(); }

void AIVorlixViewController::endRefreshing() {
  // The QPointer turns null when the control is destroyed with its table, and is null before the
  // view is loaded, so an answer at either time is harmless here.
  if (refreshControl_) refreshControl_->endRefreshing();
}

// The refresh ends before the empty check, so a failed request also stops the spinner while the
// old rows stay. Both lists are cleared before filling, otherwise a second answer would double
// every row.
void AIVorlixViewController::onVorlixTools(const std::optional<VorlixTools>& tools) {
  endRefreshing();
  if (!tools) return;
  surpportList.clear();
  disableList.clear();
  for (const VorlixTool& tool : tools->lists) {
    const std::optional<VorlixToolKind> kind = vorlixToolKind(tool.id);
    // An id without a known kind lands among the coming-soon tools, just like a known but
    // unsupported one. If A and C are supported and B is unknown, A, B, C becomes A, C in section
    // 0 and B in section 1.
    if (kind && isSupported(*kind))
      surpportList.append(tool);
    else
      disableList.append(tool);
  }
  if (tableView_) tableView_->reloadData();
}

int AIVorlixViewController::numberOfItemsInSection(platform::CollectionView*, int section) {
  return int(section == 0 ? surpportList.size() : disableList.size());
}

platform::CollectionViewCell* AIVorlixViewController::cellForItemAt(platform::CollectionView* collectionView,
                                                                    const platform::IndexPath& indexPath) {
  if (indexPath.section == 0) {
    auto* cell = collectionView->dequeueReusableCell<AIVorlixFeatrueCell>(kFeatrueCell, indexPath);
    if (cell) cell->configure(surpportList.at(indexPath.item));
    return cell;
  }
  // Copied because the vote handler below outlives this call, and a refresh may refill the list in
  // the meantime.
  const VorlixTool tool = disableList.at(indexPath.item);
  auto* cell = collectionView->dequeueReusableCell<AIVorlixFeatrueComingSoonCell>(kComingSoonCell, indexPath);
  if (!cell) return nullptr;
  // A reused card takes its vote state from the set, so it never keeps the state of the tool it
  // showed before.
  cell->configure(tool, speedFeatureSet.contains(tool.id));
  // The handler only updates the set and logs. The card flips its own look, so no reload is needed
  // after a vote.
  cell->speedHandler = platform::bound(this, [this, tool](const VorlixTool&) { onSpeedUp(tool); });
  return cell;
}

platform::CollectionReusableView* AIVorlixViewController::viewForSupplementaryElementOfKind(
    platform::CollectionView* collectionView, const QString& kind, const platform::IndexPath& indexPath) {
  // Only section 1 has a header view, in step with referenceSizeForHeaderInSection(), which gives
  // section 0 no height.
  if (kind != platform::kElementKindSectionHeader || indexPath.section != 1) return nullptr;
  return collectionView->dequeueReusableSupplementaryView(kind, kVoteHeader, indexPath);
}

std::optional<QSizeF> AIVorlixViewController::referenceSizeForHeaderInSection(platform::CollectionView*,
                                                                              platform::CollectionViewLayout*,
                                                                              int section) {
  // The first section has no header to speak of; the second invites votes.
  return QSizeF(0, section == 1 ? kVoteHeaderHeight : 0);
}

void AIVorlixViewController::didSelectItemAt(platform::CollectionView*, const platform::IndexPath& indexPath) {
  // Rows of both sections arrive here; openTool() drops those of the coming-soon section.
  openTool(indexPath);
}

// ---- actions ---------------------------------------------------------------------------

QVariantMap AIVorlixViewController::profileParameters() {
  // The default of -1 stands for no stored gender. Both keys are always in the result, with an
  // empty string where there is no value.
  const std::optional<Gender> gender = genderFromRawValue(UtilsStore::getInt(kGenderIndexKey, -1));
  return {{QStringLiteral("age"), UtilsStore::getString(QStringLiteral("userAge"), QString())},
          {QStringLiteral("gender"), gender ? textKey(*gender) : QString()}};
}

// The index is checked against the current list before use. A kind without a screen of its own
// pushes nothing but is still logged, as the event records the tap and not the navigation.
void AIVorlixViewController::openTool(const platform::IndexPath& indexPath) {
  if (indexPath.section != 0 || indexPath.item < 0 || indexPath.item >= surpportList.size()) return;
  const std::optional<VorlixToolKind> kind = vorlixToolKind(surpportList.at(indexPath.item).id);
  if (!kind) return;
  platform::ViewController* screen = nullptr;
  if (*kind == VorlixToolKind::baby_face_generator)
    screen = new BabyFaceViewController;
  else if (*kind == VorlixToolKind::ai_age_changer)
    screen = new AIAgeChangerViewController;
  if (screen) {
    // The screen already exists at this point, so without a navigation controller to take it, it
    // has to be deleted here.
    if (platform::NavigationController* nav = navigationController())
      nav->pushViewController(screen, true);
    else
      delete screen;
  }
  QVariantMap params = profileParameters();
  params.insert(QStringLiteral("tool"), rawValue(*kind));
  FeatureLog::log(FeatureEvent::aivorlix_tool_list, FeatureAction::click, params);
}

// A toggle: the first tap inserts the id and logs "supported", the next removes it and logs
// "cancelled". The action thus names the state after the tap.
void AIVorlixViewController::onSpeedUp(const VorlixTool& tool) {
  QString action;
  if (speedFeatureSet.contains(tool.id)) {
    speedFeatureSet.remove(tool.id);
    action = QStringLiteral("cancelled");
  } else {
    speedFeatureSet.insert(tool.id);
    action = QStringLiteral("supported");
  }
  QVariantMap params = profileParameters();
  // The raw id is logged here, whereas openTool() logs the kind's value, because a coming-soon
  // tool may have no known kind.
  params.insert(QStringLiteral("tool"), tool.id);
  params.insert(QStringLiteral("action"), action);
  FeatureLog::log(FeatureEvent::aivorlix_tool_list, FeatureAction::click, params);
}

void AIVorlixViewController::onSettings() {
  // The settings screen is created only once a navigation controller is found, so there is nothing
  // to free otherwise.
  if (platform::NavigationController* nav = navigationController()) nav->pushViewController(new SettingViewController, true);
}
