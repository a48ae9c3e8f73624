/*
 * Runs the main screen: a feed at the bottom, two full-size pages that can cover it, and a tab bar
 * on top. viewDidLoad places the feed and the bar, wires the feed's callbacks and asks for the
 * catalogue; the two pages join later, from a timer or when a tab first needs them. Replies are
 * kept in netDataList, and dataList() puts the favourites in front of them each time the feed is
 * refilled. Feed taps lead to pushed screens, while tabs show and hide pages, except for chat,
 * which is presented modally.
 */
#include "Module/Index/IndexViewController.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

#include "API/API.h"
#include "API/ArtTemplatesData.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Utils/FavoritesManager.h"
#include "Common/View/IndexTabBarView.h"
#include "Common/View/TabBarItemButton.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Alert/SelectSizeAlert.h"
#include "Module/AllCategory/AllCategoryViewController.h"
#include "Module/Baby/BabyFaceViewController.h"
#include "Module/ChatBot/ChatBotViewController.h"
#include "Module/Custom/CustomizeViewController.h"
#include "Module/Index/view/HomeHeaderView.h"
#include "Module/Index/view/HomeUIView.h"
#include "Module/Index/view/OffsetableRefreshControl.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "Module/Setting/SettingViewController.h"
#include "Module/Vorlix/AIVorlixViewController.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"

// Points at the main screen from viewDidLoad until its destructor; being a QPointer, it also turns
// null if the object goes away.
QPointer<IndexViewController> indexVC;

namespace {
const QString kShouldShowInterNew = QStringLiteral("shouldShowInterNew");
const QString kFavoritesCategoryId = QStringLiteral("favorites");
}  // namespace

IndexViewController::IndexViewController(QObject* parent)
    : ZTBaseViewController(parent), customVC_(new CustomizeViewController(this)), vorlixVC_(new AIVorlixViewController(this)) {}

IndexViewController::~IndexViewController() {
  // The observers registered in viewDidLoad capture a bare this, so they must go before the object
  // does.
  platform::NotificationCenter::defaultCenter().removeObservers(this);
  // Screens it holds are taken down after this body: they find no main screen to come back to.
  if (indexVC == this) indexVC = nullptr;
}

// Merges afresh on each call. With favourites and 5 catalogue categories the result has 6 entries,
// the favourites at index 0; without favourites it is the catalogue itself, so indices shift by
// one when the first favourite is added.
QList<CategoryBean> IndexViewController::dataList() const {
  const auto& favorites = FavoritesManager::shared().list;
  if (favorites.isEmpty()) return netDataList;
  QList<ArtItemBean> items;
  items.reserve(favorites.size());
  // The favourite added last comes first.
  for (auto it = favorites.crbegin(); it != favorites.crend(); ++it) {
    // Null entries are skipped, so there may be fewer items than were reserved.
    if (!*it) continue;
    ArtItemBean item;
    item.id = (*it)->templateID;
    item.cover_url = (*it)->cover_url;
    item.image_url = (*it)->image_url;
    item.categoryID = (*it)->categoryID;
    items.append(item);
  }
  CategoryBean category;
  category.id = kFavoritesCategoryId;
  category.title = localized(QStringLiteral("favorites"));
  category.items = items;
  QList<CategoryBean> list;
  list.reserve(netDataList.size() + 1);
  list.append(category);
  list.append(netDataList);
  return list;
}

// Reads no member of the screen, so the warming doesn't depend on the view being loaded.
void IndexViewController::prepareAhead() {
  Theme::prepareFontsAhead();
  HomeHeaderView::readPosterAhead();
  // The tab bar's, the feed header's and its cells' marks.
  platform::warmImages({QStringLiteral("tabBarBg"), QStringLiteral("tabBar"), QStringLiteral("tabHomeNormal"),
                        QStringLiteral("homeSelected"), QStringLiteral("tabCustomizeNormal"),
                        QStringLiteral("customizeSelected"), QStringLiteral("vorlixNormal"),
                        QStringLiteral("vorlixSelected"), QStringLiteral("chatTabNormal"), QStringLiteral("user"),
                        QStringLiteral("appName"), QStringLiteral("babyFaceEntryce"),
                        QStringLiteral("BabyFaceGenerator"), QStringLiteral("CustomizeFaceSwapEntryce"),
                        QStringLiteral("CustomizeFaceSwap"), QStringLiteral("indicatorGray"),
                        QStringLiteral("favorNormal"), QStringLiteral("favorSelected")});
}

// Makes the bar on first use, without a parent until viewDidLoad gives it one. Code that uses
// tabBarView_ directly relies on this having run.
IndexTabBarView* IndexViewController::tabBarView() {
  if (!tabBarView_) {
    tabBarView_ = new IndexTabBarView;
    tabBarView_->clickTabHandler = platform::bound(this, [this](int tag) { onTabClick(tag); });
  }
  return tabBarView_;
}

HomeUIView* IndexViewController::homeContentView() {
  if (!homeContentView_) homeContentView_ = new HomeUIView;
  return homeContentView_;
}

void IndexViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  indexVC = this;
  QWidget* v = view();

  // From the bottom: the feed, the customize page, the tool page, the tab bar. The pages
  // take their place under the bar once they are made (see hostPage).
  homeContentView()->setParent(v);
  // QWidget::setParent hides a widget, so it has to be shown again explicitly; the same goes for
  // the bar.
  homeContentView_->show();
  tabBarView()->setParent(v);
  tabBarView_->show();
  tabBarView_->raise();
  // Gives the feed and the bar their first frames now that both exist.
  viewDidLayoutSubviews();

  HomeUIView* feed = homeContentView_;
  feed->onCategoryClick = platform::bound(this, [this](int section) { onCategoryClick(section); });
  feed->onRefreshCallback = platform::bound(this, [this] { requestArtTemplates(false); });
  feed->onUserClick = platform::bound(this, [this] { onUserClick(); });
  feed->onItemClick = platform::bound(this, [this](const ArtItemBean& bean) { onItemClick(bean); });
  feed->onBabyFaceClick = platform::bound(this, [this] { onBabyFaceClick(); });
  feed->onCustomClick = platform::bound(this, [this] { onCustomClick(); });
  // The favourites show even when no catalogue comes.
  feed->dataList = dataList();
  feed->collectionView()->reloadData();

  // The first load accepts the stored reply; a pull to refresh passes false instead.
  requestArtTemplates(true);

  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(kFavoritesUpdate, [this](const platform::Notification&) { onFavoritesUpdate(); }, this);

  // The new user's interstitial, once: the flag goes whether or not one was ready.
  if (UtilsStore::getBool(kShouldShowInterNew, true)) {
    QNMediationMgr::shared().showAd(QStringLiteral("page_ad_new"), QStringLiteral("main"));
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.set(kShouldShowInterNew, false);
    defaults.synchronize();
  }
  QNMediationMgr::shared().requestAd(QStringLiteral("page_ad_inter"), QStringLiteral("main_create"));

  // Despite its name, the handler runs on entering the foreground. It pairs with the background
  // observer below, which stamps the time it measures from.
  center.addObserver(platform::Notifications::kWillEnterForeground,
                     [this](const platform::Notification&) { applicationDidBecomeActive(); }, this);
  center.addObserver(platform::Notifications::kDidEnterBackground,
                     [this](const platform::Notification&) { applicationBackground(); }, this);
}

void IndexViewController::viewWillAppear(bool animated) {
  ZTBaseViewController::viewWillAppear(animated);
  // Coming back to the screen with the customize page covering the feed doesn't count as showing
  // the home page.
  if (!isShown(customVC_)) FeatureLog::log(FeatureEvent::homepage, FeatureAction::show);
}

void IndexViewController::viewDidAppear(bool animated) {
  ZTBaseViewController::viewDidAppear(animated);
  // The pages behind the feed are made once the feed is on screen, each in a turn of its own
  // some time after, so that neither the launch's way to the feed and its covers nor a first
  // tap on a tab pays for them; one wanted earlier is made then.
  if (pagesScheduled_) return;
  // Set before the delay has run out, because the screen can appear again in the meantime and
  // would schedule the work twice.
  pagesScheduled_ = true;
  platform::Scheduler::shared().after(this, kPagesAfterAppearMs, [this] {
    // Called for its side effect of hosting the page; if a tab has already done that, nothing
    // happens.
    customVC();
    // A zero timer returns to the event loop first, so input and painting can run between the two
    // pages.
    QTimer::singleShot(0, this, [this] { vorlixVC(); });
  });
}

// The accessor hosts the page, the plain customVC_ doesn't. isShown is therefore given the plain
// pointer, so that merely asking never builds a page.
CustomizeViewController* IndexViewController::customVC() {
  hostPage(customVC_);
  return customVC_;
}

AIVorlixViewController* IndexViewController::vorlixVC() {
  hostPage(vorlixVC_);
  return vorlixVC_;
}

void IndexViewController::hostPage(platform::ViewController* page) {
  QWidget* v = viewIfLoaded();
  // Does nothing before the main view is loaded or when the page is already a child, so it can be
  // called freely. A page refused for want of a view is hosted by a later call.
  if (!v || page->parentViewController() == this) return;
  addChildViewController(page);
  QWidget* pv = hostView(page, v, v->rect());
  pv->hide();
  // Goes directly beneath the bar, hence above the feed and above a page hosted earlier.
  pv->stackUnder(tabBarView_);
  // Laid out now at its frame, in the turn that makes it, so the tab that shows it only paints.
  page->layoutViewIfNeeded();
}

void IndexViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  // A layout pass that comes before the feed is made has nothing to place.
  if (!homeContentView_) return;
  const QRect bounds = view()->rect();
  homeContentView_->setGeometry(bounds);
  // The hidden pages are laid out with the screen, so the tab that shows one only paints it.
  for (platform::ViewController* page : {static_cast<platform::ViewController*>(customVC_),
                                         static_cast<platform::ViewController*>(vorlixVC_)})
    if (QWidget* pv = page->parentViewController() == this ? page->viewIfLoaded() : nullptr) {
      // Only hosted pages get here; the others take the view's current rectangle when hostPage
      // adds them.
      pv->setGeometry(bounds);
      page->layoutViewIfNeeded();
    }
  // Rounded up so a fractional height isn't cut off: 83.2 becomes 84, which puts the bar at y =
  // 716 in a view 800 high. The feed keeps the full bounds and runs on behind the bar.
  const int barHeight = int(std::ceil(UtilsStore::tabBarHeight()));
  tabBarView_->setGeometry(0, bounds.height() - barHeight, bounds.width(), barHeight);
}

// Uses isHidden rather than isVisible: it tells whether the page itself was hidden, so a page
// still counts as shown while the whole main screen is off screen. A null or unloaded page counts
// as not shown.
bool IndexViewController::isShown(platform::ViewController* page) {
  QWidget* v = page ? page->viewIfLoaded() : nullptr;
  return v && !v->isHidden();
}

void IndexViewController::requestArtTemplates(bool cache) {
  // The stored reply comes at once; the request's answer is dropped once this screen is gone.
  API::postBean<ArtTemplatesData>(API::art_list, {}, cache, this,
                                  [this](bool, std::optional<ArtTemplatesData> data, const QString& message) {
                                    // The success flag is ignored; a reply without data becomes an
                                    // absent list, and onArtTemplates judges by the list alone.
                                    onArtTemplates(data ? data->lists : std::nullopt, message);
                                  });
}

// Only a non-empty list replaces the catalogue. An absent or empty one leaves the current feed in
// place and shows the message, if there is one. Both paths end the refresh, or its indicator would
// keep running.
void IndexViewController::onArtTemplates(const std::optional<QList<CategoryBean>>& lists, const QString& message) {
  HomeUIView* feed = homeContentView();
  if (lists && !lists->isEmpty()) {
    // Stored first, because dataList() on the next line reads it.
    netDataList = *lists;
    feed->dataList = dataList();
    feed->collectionView()->reloadData();
    feed->refreshControl()->endRefreshing();
    return;
  }
  feed->refreshControl()->endRefreshing();
  if (!message.isEmpty() && isViewLoaded())
    platform::Toast::makeToast(view(), message, platform::Toast::kDefaultDurationMs, platform::ToastPosition::Center);
}

// Merges the new favourites with the catalogue already held, without a new request.
void IndexViewController::onFavoritesUpdate() { homeContentView()->setData(dataList()); }

void IndexViewController::onTabClick(int tag) {
  switch (tag) {
    case IndexTabBarView::Home:
      // Asked before the page is hidden below, after which the answer would be false.
      if (isShown(customVC_)) FeatureLog::log(FeatureEvent::homepage, FeatureAction::show);
      // The feed is never hidden, so going home only means hiding what covers it.
      customVC()->view()->hide();
      vorlixVC()->view()->hide();
      break;
    case IndexTabBarView::Custom:
      FeatureLog::log(FeatureEvent::tab_customize, FeatureAction::click);
      // The click is logged for each tap, the show only when the page wasn't already up.
      if (!isShown(customVC_)) FeatureLog::log(FeatureEvent::customize, FeatureAction::show);
      customVC()->view()->show();
      vorlixVC()->view()->hide();
      customVC()->avPlayer()->play();
      break;
    case IndexTabBarView::Vorlix:
      customVC()->view()->hide();
      if (!isShown(vorlixVC_)) FeatureLog::log(FeatureEvent::aivorlix_page, FeatureAction::view);
      vorlixVC()->view()->show();
      break;
    case IndexTabBarView::Chat: {
      // Neither page is touched, so the one that was visible is still there under the chat.
      auto* nav = new ZTNavgationViewController(new ChatBotViewController);
      nav->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
      nav->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
      present(nav, true);
      break;
    }
    default:
      break;
  }
}

// Takes ownership of vc: the navigation controller gets it or, without one, it is deleted here.
// Callers must therefore set it up beforehand and not touch it afterwards.
void IndexViewController::push(platform::ViewController* vc) {
  if (platform::NavigationController* nav = navigationController())
    nav->pushViewController(vc, true);
  else
    delete vc;
}

void IndexViewController::onCategoryClick(int section) {
  UtilsAd::showInter(QStringLiteral("main_click"));
  auto* all = new AllCategoryViewController;
  // Category sections count from 1, list indices from 0: section 3 selects index 2.
  all->selectIndex = section - 1;
  push(all);
  const QList<CategoryBean> categories = dataList();
  QString category;
  // Section 0 or one past the end is logged with an empty category, as is a category without an
  // id.
  if (section >= 1 && section <= categories.size()) category = categories[section - 1].id.value_or(QString());
  FeatureLog::log(FeatureEvent::homepage_category, FeatureAction::click, {{QStringLiteral("category"), category}});
}

void IndexViewController::onItemClick(const ArtItemBean& bean) {
  UtilsAd::showInter(QStringLiteral("main_click"));
  // The bean is captured by copy because the choice comes later, when the caller's reference may
  // be gone. Nothing is pushed until a size is chosen.
  SelectSizeAlert::showOnKeyWindow(platform::bound(this, [this, bean](SizeType size) { onSizeSelected(size, bean); }));
}

void IndexViewController::onSizeSelected(SizeType size, const ArtItemBean& bean) {
  FeatureLog::log(FeatureEvent::template_selectsize, FeatureAction::click, {{QStringLiteral("size"), name(size)}});
  auto* vc = new SelectPhotoViewController;
  vc->artItemBean = bean;
  vc->size = size;
  push(vc);
}

void IndexViewController::onUserClick() {
  push(new SettingViewController);
  FeatureLog::log(FeatureEvent::homepage_settings, FeatureAction::click);
}

void IndexViewController::onBabyFaceClick() {
  FeatureLog::log(FeatureEvent::home_btn_babygen, FeatureAction::click);
  push(new BabyFaceViewController);
}

void IndexViewController::onCustomClick() {
  FeatureLog::log(FeatureEvent::home_btn_customswap, FeatureAction::click);
  // Exactly as a tap on the customize tab: the bar's selection and the page switch follow.
  tabBarView()->customItem()->click();
}

void IndexViewController::applicationBackground() {
  // Wall-clock time, so the time the process spends suspended counts as time away.
  enterBackgroundTime = platform::Scheduler::shared().wallClockMs();
}

void IndexViewController::applicationDidBecomeActive() {
  const qint64 away = platform::Scheduler::shared().wallClockMs() - enterBackgroundTime;
  // The limit is compared in milliseconds and must be exceeded: with 30000, an absence of exactly
  // 30000 shows nothing and 30001 goes on. If the clock was set back meanwhile, the difference may
  // be negative and also shows nothing.
  if (away <= AppConfigMgr::shared().mConfigBean.splash_control || !warmStartScreen) return;
  // Presented by the main screen itself: while it presents another screen (the chat),
  // the presentation is refused and nothing shows.
  platform::ViewController* ad = warmStartScreen();
  // The hook may be set and still have no screen to offer.
  if (!ad) return;
  ad->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
  ad->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  present(ad, true);
}
