/*
 * Feeds the settings list and answers its taps. The collection view asks this class for counts,
 * cells, headers and sizes by section index, and sectionAt turns that index into a Section through
 * sections_, so the answers follow one order. The list is built on first use and adopted by the
 * view in viewDidLoad, and it is reloaded each time the screen is about to appear. Taps on rows
 * lead to the history, the rating prompt, sharing or the feedback screen, while the gender field
 * and the foot's buttons carry their own actions, attached as their views are handed out.
 */
#include "Module/Setting/SettingViewController.h"

#include <QLabel>

#include "API/API.h"
#include "BuildSettings.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/UtilsScore.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/History/HistoryPhotosViewController.h"
#include "Module/Setting/FeedbackViewController.h"
#include "Module/Setting/view/SelectGenderView.h"
#include "Module/Setting/view/SettingHeadCell.h"
#include "Module/Setting/view/SettingItemCell.h"
#include "Module/Setting/view/SettingsHeaderReusableView.h"
#include "Module/Setting/view/SettingsPrivacyReusableView.h"
#include "platform/foundation/Bound.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextEditing.h"

namespace {

const QString kHeadCell = QStringLiteral("SettingHeadCell");
const QString kItemCell = QStringLiteral("SettingItemCell");
const QString kHeader = QStringLiteral("SettingsHeaderReusableView");
const QString kFooter = QStringLiteral("SettingsPrivacyReusableView");
const QString kPlain = QStringLiteral("plain");

// The order here is the order on screen, as an index path's section number is a position in this
// list.
const QList<SettingViewController::Section> kAllSections{
    SettingViewController::Section::profile, SettingViewController::Section::myPhotos,
    SettingViewController::Section::more, SettingViewController::Section::private_};

}  // namespace

SettingViewController::SettingViewController(QObject* parent) : ZTBaseViewController(parent), sections_(kAllSections) {
  tvTitle_ = Theme::makeLabel(localized(QStringLiteral("settings")), Theme::font(Theme::kBlack, 28), nullptr);
  tvTitle_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  btClose_ = new platform::Button;
  btClose_->setImage(platform::imageNamed(QStringLiteral("close_alert")));
}

SettingViewController::~SettingViewController() = default;

platform::CollectionView* SettingViewController::collectionView() {
  if (collectionView_) return collectionView_;
  auto* layout = new platform::CollectionViewFlowLayout;
  layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Vertical);
  layout->setMinimumLineSpacing(15);
  layout->setSectionInset(QMarginsF(20, 0, 20, 0));
  collectionView_ = new platform::CollectionView(layout);
  collectionView_->setContentInset(QMarginsF(0, 0, 0, 20));
  // Each identifier is registered before the data source is set, since the data source methods
  // dequeue by these names.
  collectionView_->registerCell<SettingHeadCell>(kHeadCell);
  collectionView_->registerCell<SettingItemCell>(kItemCell);
  collectionView_->registerSupplementaryView<SettingsHeaderReusableView>(platform::kElementKindSectionHeader, kHeader);
  // The foot with the terms and privacy buttons is registered as a header: it is the header of the
  // last section, which has no rows, so it ends the list. Real section footers get the plain view
  // below.
  collectionView_->registerSupplementaryView<SettingsPrivacyReusableView>(platform::kElementKindSectionHeader, kFooter);
  collectionView_->registerSupplementaryView<platform::CollectionReusableView>(platform::kElementKindSectionFooter,
                                                                                kPlain);
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
  return collectionView_;
}

// The order of the rows is tied to didSelectItemAt, which acts on the position and not on the
// name: 0 rates, 1 shares, 2 opens the feedback. A row added or moved here needs the same change
// there. The names are localised once and kept as long as the screen.
const QList<SettingItemBean>& SettingViewController::dataList() {
  if (!dataList_)
    dataList_ = QList<SettingItemBean>{
        {QStringLiteral("RateUs"), localized(QStringLiteral("rate_us"))},
        {QStringLiteral("share"), localized(QStringLiteral("share_app"))},
        {QStringLiteral("Feedback"), localized(QStringLiteral("feedback"))},
    };
  return *dataList_;
}

void SettingViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  tvTitle_->setParent(v);
  btClose_->setParent(v);
  collectionView()->setParent(v);
  tvTitle_->show();
  btClose_->show();
  collectionView_->show();
  connect(btClose_, &QAbstractButton::clicked, this, [this] {
    if (navigationController()) navigationController()->popViewController(true);
  });
  // Logged when the view loads, so coming back from the history or the feedback screen does not
  // log it again.
  FeatureLog::log(FeatureEvent::settings, FeatureAction::show);
  viewDidLayoutSubviews();
}

void SettingViewController::viewWillAppear(bool animated) {
  ZTBaseViewController::viewWillAppear(animated);
  sections_ = kAllSections;
  // Has the cells and headers configured afresh whenever the screen returns, for instance after a
  // pushed screen is popped.
  collectionView()->reloadData();
}

void SettingViewController::viewWillDisappear(bool animated) {
  // The occupation being typed is stored and logged as the screen goes.
  if (isViewLoaded()) platform::endEditing(view());
  ZTBaseViewController::viewWillDisappear(animated);
}

void SettingViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  if (!isViewLoaded()) return;
  const QWidget* v = view();
  const int top = int(UtilsStore::statusBarHeight());
  const QSize close = btClose_->sizeHint();
  // The title gets what the side margins, the close button and a gap of 10 leave: with a view 390
  // wide and a button 24 wide, 390 - 40 - 24 - 10 = 316. The height is measured for that same
  // width.
  const int titleHeight = tvTitle_->heightForWidth(std::max(0, v->width() - 40 - close.width() - 10));
  tvTitle_->setGeometry(20, top, std::max(0, v->width() - 40 - close.width() - 10), titleHeight);
  // Centred on the title's height: a title 34 high and a button 24 high put the button 5 below the
  // title's top.
  btClose_->setGeometry(v->width() - 20 - close.width(), top + (titleHeight - close.height()) / 2, close.width(),
                        close.height());
  const int listTop = tvTitle_->geometry().bottom() + 1 + 10;
  collectionView_->setGeometry(0, listTop, v->width(), std::max(0, v->height() - listTop));
}

std::optional<SettingViewController::Section> SettingViewController::sectionAt(int index) const {
  // An index outside the list gives no section. The counting and sizing methods then fall back to
  // private_, which has no rows, while the others compare the empty optional with a section and
  // find no match.
  if (index < 0 || index >= sections_.size()) return std::nullopt;
  return sections_.at(index);
}

int SettingViewController::numberOfSections(platform::CollectionView*) { return int(sections_.size()); }

int SettingViewController::numberOfItemsInSection(platform::CollectionView*, int section) {
  switch (sectionAt(section).value_or(Section::private_)) {
    case Section::profile:
    case Section::myPhotos:
      return 1;
    case Section::more:
      return int(dataList().size());
    case Section::private_:
      return 0;
  }
  return 0;
}

platform::CollectionViewCell* SettingViewController::cellForItemAt(platform::CollectionView* cv,
                                                                   const platform::IndexPath& ip) {
  const std::optional<Section> section = sectionAt(ip.section);
  if (section == Section::profile) {
    auto* cell = cv->dequeueReusableCell<SettingHeadCell>(kHeadCell, ip);
    // When the typed dequeue gives nothing, the untyped one still supplies the return value; the
    // cell is then left unconfigured.
    if (!cell) return cv->dequeueReusableCell(kHeadCell, ip);
    // The picker may outlive the cell (and the screen, whose list holds the cell).
    UIView::ztDIY_view_addWithAction(
        cell->vGender(),
        platform::bound(cell, [cell] {
          // The picker reports the chosen label, which is written straight into the row, so the
          // list needs no reload.
          auto* picker = new SelectGenderView;
          picker->onSelectChange =
              platform::bound(cell, [cell](const QString& label) { cell->tvGender()->setText(label); });
          picker->show(cell->vGender());
        }),
        platform::TouchUpInside);
    return cell;
  }
  auto* cell = cv->dequeueReusableCell<SettingItemCell>(kItemCell, ip);
  if (!cell) return cv->dequeueReusableCell(kItemCell, ip);
  // The photos section has a single row, made on the spot and not part of dataList(). The item
  // check in the next branch keeps an index past the rows from reaching at().
  if (section == Section::myPhotos)
    cell->config(SettingItemBean(QStringLiteral("setting_about"), localized(QStringLiteral("history"))));
  else if (section == Section::more && ip.item >= 0 && ip.item < dataList().size())
    cell->config(dataList().at(ip.item));
  return cell;
}

platform::CollectionReusableView* SettingViewController::viewForSupplementaryElementOfKind(
    platform::CollectionView* cv, const QString& kind, const platform::IndexPath& ip) {
  // Any kind other than a header is served by the plain view, whatever the section.
  if (kind != platform::kElementKindSectionHeader) return cv->dequeueReusableSupplementaryView(kind, kPlain, ip);
  const std::optional<Section> section = sectionAt(ip.section);
  if (section == Section::private_) {
    auto* footer = dynamic_cast<SettingsPrivacyReusableView*>(cv->dequeueReusableSupplementaryView(kind, kFooter, ip));
    if (!footer) return nullptr;
    // Footers are reused, so this code can meet the same buttons again. Without dropping the
    // earlier connections each pass would add one more, and a single tap would open the page
    // several times. The null receiver removes every connection to the signal, including any made
    // elsewhere.
    disconnect(footer->termsButton(), &QAbstractButton::clicked, nullptr, nullptr);
    disconnect(footer->privacyButton(), &QAbstractButton::clicked, nullptr, nullptr);
    connect(footer->termsButton(), &QAbstractButton::clicked, this,
            [this] { openInSafari(this, API(API::service).rawValue()); });
    connect(footer->privacyButton(), &QAbstractButton::clicked, this,
            [this] { openInSafari(this, API(API::privacy).rawValue()); });
    return footer;
  }
  auto* header = dynamic_cast<SettingsHeaderReusableView*>(cv->dequeueReusableSupplementaryView(kind, kHeader, ip));
  if (!header) return nullptr;
  QString title;
  if (section == Section::myPhotos) title = localized(QStringLiteral("my_photos"));
  if (section == Section::more) title = localized(QStringLiteral("more"));
  // Set even when the title is empty, as for the profile section, because a reused header may
  // still hold another section's title.
  header->tvTitle()->setText(title);
  return header;
}

std::optional<QSizeF> SettingViewController::sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                                           const platform::IndexPath& ip) {
  // The 40 is the left and right insets of 20 from insetForSectionAt: a screen 390 wide gives rows
  // of 350. Change the two together.
  const qreal w = screenWidth() - 40;
  switch (sectionAt(ip.section).value_or(Section::private_)) {
    case Section::profile:
      return QSizeF(w, 236);
    case Section::myPhotos:
    case Section::more:
      return QSizeF(w, 52);
    case Section::private_:
      return QSizeF(0, 0);
  }
  return std::nullopt;
}

std::optional<QMarginsF> SettingViewController::insetForSectionAt(platform::CollectionView*,
                                                                  platform::CollectionViewLayout*, int) {
  return QMarginsF(20, 0, 20, 0);
}

std::optional<QSizeF> SettingViewController::referenceSizeForHeaderInSection(platform::CollectionView*,
                                                                             platform::CollectionViewLayout*,
                                                                             int section) {
  const qreal w = screenWidth();
  switch (sectionAt(section).value_or(Section::private_)) {
    case Section::profile:
      return QSizeF(w, 30);
    case Section::myPhotos:
    case Section::more:
      return QSizeF(w, 71);
    case Section::private_:
      // This is the room for the terms and privacy foot, not for a title; the section has no rows
      // to give it height.
      return QSizeF(w, 120);
  }
  return std::nullopt;
}

void SettingViewController::didSelectItemAt(platform::CollectionView*, const platform::IndexPath& ip) {
  const std::optional<Section> section = sectionAt(ip.section);
  if (section == Section::myPhotos) {
    FeatureLog::log(FeatureEvent::settings_history, FeatureAction::click);
    if (auto* nav = navigationController()) nav->pushViewController(new HistoryPhotosViewController, true);
    return;
  }
  // The profile card and the foot do nothing here, as their controls handle their own taps.
  if (section != Section::more) return;
  switch (ip.item) {
    case 0:
      // The callback captures nothing and calls a static method, so it does not depend on this
      // screen still being there when it runs.
      UtilsScore::showRateAlert([] { SettingViewController::openStorePage(); });
      break;
    case 1:
      shareApp(this);
      break;
    case 2:
      if (auto* nav = navigationController()) nav->pushViewController(new FeedbackViewController, true);
      break;
    default:
      break;
  }
}

QUrl SettingViewController::storeAppAddress() {
  // Only the host is taken from the store URL setting; its scheme and path are dropped, and the
  // store application's scheme and the id path are put around the host.
  const QString host = QUrl(QString::fromUtf8(BuildSettings::kStoreUrl)).host();
  return QUrl(QStringLiteral("itms-apps://") + host + QStringLiteral("/app/id") +
              QString::fromUtf8(BuildSettings::kStoreId));
}

void SettingViewController::openStorePage() {
  const QUrl url = storeAppAddress();
  if (!url.isValid()) return;
  platform::URLOpener& opener = platform::URLOpener::shared();
  // Where the system has no application for the scheme, the tap has no effect.
  if (opener.canOpen(url)) opener.open(url);
}
