// The main screen against the in-process local service, on virtual time with fake video
// players: the category list it heads with the favourites, the catalogue request and its
// outcomes, what the feed reloads after a change of the favourites, the pages and the roads
// into the flows, the advertising calls and events, and the warm-start screen.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

#include "API/API.h"
#include "Commercial/HotSplashAdVC.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/FavoritesManager.h"
#include "Common/View/IndexTabBarView.h"
#include "Common/View/TabBarItemButton.h"
#include "Core/DebugLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Alert/SelectSizeAlert.h"
#include "Module/AllCategory/AllCategoryViewController.h"
#include "Module/ChatBot/ChatBotViewController.h"
#include "Module/Custom/CustomizeViewController.h"
#include "Module/Index/IndexViewController.h"
#include "Module/Index/view/HomeImageItem.h"
#include "Module/Index/view/HomeItemView.h"
#include "Module/Index/view/HomeSectionHeaderView.h"
#include "Module/Index/view/HomeUIView.h"
#include "Module/Index/view/HomeHeaderView.h"
#include "Module/Index/view/OffsetableRefreshControl.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "Module/Vorlix/AIVorlixViewController.h"
#include "QN/IQNMediationMgrListener.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/Window.h"
#include "support/ConfigTestSupport.h"
#include "support/QtPrinters.h"
#include "support/DrainEvents.h"
#include "support/JobDriver.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"

namespace {

using localservice::Operation;
using localservice::Reply;
using platform::IndexPath;

// Every advertising call of the screens, as "request:<key>@<scene>" and "show:<key>@<scene>".
struct RecordingMediation : QNMediationMgr {
  // Answers false whatever showResult says; that switch governs showAd() alone. With its default
  // of false, a screen that tries to show an advertisement is told that none came up.
  bool requestAd(const QString& key, const QString& scene) override {
    calls << QStringLiteral("request:%1@%2").arg(key, scene);
    return false;
  }
  bool showAd(const QString& key, const QString& scene) override {
    calls << QStringLiteral("show:%1@%2").arg(key, scene);
    return showResult;
  }
  int count(const QString& call) const { return int(calls.count(call)); }
  // Lets a test play the advertising side: the operation goes through the base class to the
  // registered listeners, the same list the tests inspect with listeners().
  void tell(const std::function<void(IQNMediationMgrListener*)>& op) { notifyListeners(op); }
  QStringList calls;
  bool showResult = false;
};

// The picture addresses point at the machine itself, so a cell that tries to load them never
// reaches the network.
ArtItemBean item(qint64 id, const QString& category) {
  ArtItemBean b;
  b.id = id;
  b.cover_url = QStringLiteral("http://127.0.0.1:1/c%1.jpg").arg(id);
  b.image_url = QStringLiteral("http://127.0.0.1:1/i%1.jpg").arg(id);
  b.categoryID = category;
  return b;
}

CategoryBean category(const QString& id, QList<ArtItemBean> items) {
  CategoryBean c;
  c.id = id;
  c.title = id.toUpper();
  c.items = std::move(items);
  return c;
}

// A category without an id still takes a place in the result, as "-", so a comparison notices it
// instead of coming out one shorter. itemIds() does the same with -1.
QStringList ids(const QList<CategoryBean>& list) {
  QStringList out;
  for (const CategoryBean& c : list) out << c.id.value_or("-");
  return out;
}

QList<qint64> itemIds(const CategoryBean& c) {
  QList<qint64> out;
  for (const ArtItemBean& b : c.items.value_or(QList<ArtItemBean>())) out << b.id.value_or(-1);
  return out;
}

// The catalogue reply's text as the service sends it, with one category per id.
QString catalogueReply(const QStringList& categoryIds) {
  QJsonArray lists;
  // Item ids run on across the categories, so they stay distinct within a reply. The increment
  // comes before the use: {"stored"} yields one item with id 901, and a second category would hold
  // 902.
  qint64 id = 900;
  for (const QString& c : categoryIds)
    lists.append(QJsonObject{{"id", c}, {"title", c}, {"items", QJsonArray{QJsonObject{{"id", ++id}, {"categoryID", c}}}}});
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"code", 1}, {"data", QJsonObject{{"lists", lists}}}}).toJson(QJsonDocument::Compact));
}

class HomeScreenTest : public ::testing::Test {
 protected:
  // Folders and defaults move into the test's temporary directory before a screen is made, so
  // stored replies and one-time flags neither come from nor reach another test. If the service did
  // not start, the fatal assertion keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(h_.started);
    platform::Folders::setRootForTesting(dir_.path());
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    setDebugSinkForTesting([](const QString&) {});
  }
  // The window goes first and the events are drained, so the screens and their deferred deletions
  // finish while the temporary folders and defaults still stand. Putting the globals back earlier
  // would let a dying screen write into the next test's surroundings.
  void TearDown() override {
    window_.reset();
    drainEvents();
    indexVC = nullptr;
    setDebugSinkForTesting(nullptr);
    platform::UserDefaults::resetStandardForTesting();
    platform::Folders::setRootForTesting({});
  }

  // The main screen as the launch leaves it: the root of a navigation stack in the window.
  // Without `settle`, nothing of the loop has run yet: only what the view's loading did.
  IndexViewController* open(bool settle = true) {
    // main_ and nav_ are plain pointers into the screens of this window. A test that opens more
    // than once resets window_ and drains the events in between, and must not use the old pointers
    // after that.
    window_ = std::make_unique<platform::Window>();
    main_ = HotSplashAdVC::makeMainScreen();
    nav_ = new ZTNavgationViewController(main_);
    window_->setRootViewController(nav_);
    // Asking for the view loads it before the window is shown. A caller that passes false sees the
    // effects of loading alone and has to call makeKeyAndVisible() itself to go on.
    main_->view();
    if (!settle) return main_;
    window_->makeKeyAndVisible();
    drainEvents();
    return main_;
  }
  int catalogueRequests() const { return int(h_.service.requests(Operation::ArtTemplates).size()); }
  // Waits (real loopback time) until the service was asked `count` times, then lets its
  // reply come back.
  bool answered(int count) {
    // The count is the total since the service was started or its requests were last cleared, not
    // the number since the previous call. After two requests, answered(2) is met at once and the
    // wait for a third needs answered(3).
    if (!processEventsUntil([&] { return catalogueRequests() >= count; })) return false;
    // A request is counted when it reaches the service, while its reply is still to come back. The
    // loop therefore runs on for 150 ms of real time so that the client can receive and handle it.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    drainEvents();
    return true;
  }
  HomeUIView* feed() const { return main_->homeContentView(); }
  QStringList feedIds() const { return ids(feed()->dataList); }
  // Presentations animate on the real clock, view animations on the virtual one.
  bool waitUntil(const std::function<bool()>& done) {
    // Virtual time moves 16 ms, about a frame, before the condition is asked, so even one that
    // already holds costs a step. The outcome is taken before the final drain, and the drain can
    // still change what the condition looked at.
    const bool held = processEventsUntil([&] {
      time_.scheduler.advance(16);
      return done();
    });
    drainEvents();
    return held;
  }
  platform::ViewController* top() const { return nav_->viewControllers().last(); }
  // Scrolls the section to the top and lays out so that its cell exists. Section 0 is the header,
  // so category i of the feed's list stands in section i + 1: row(1) is the first category, or the
  // favourites when there are some. The result is null when no row cell is there.
  HomeItemView* row(int section) {
    feed()->collectionView()->scrollToItem({section, 0}, platform::CollectionView::ScrollTop, false);
    feed()->collectionView()->layoutIfNeeded();
    return qobject_cast<HomeItemView*>(feed()->collectionView()->cellForItem({section, 0}));
  }

  // The order of these members matters. Virtual time starts before the fakes and screens and ends
  // after them, dir_ has to exist before favorites_ takes a path from it, and h_ before redirect_
  // reads its address. Members are destroyed in the reverse order.
  platform::ScopedVirtualTime time_;
  QTemporaryDir dir_;
  ScopedShared<FavoritesManager, FavoritesManager> favorites_{dir_.filePath("favorites")};
  ScopedShared<QNMediationMgr, RecordingMediation> ads_;
  platform::ScopedFakeVideoPlayers players_;
  ServiceHarness h_;
  ServiceRedirect redirect_{h_.service.baseUrl()};
  EventLogRecorder events_;
  ToastRecorder toasts_;
  std::unique_ptr<platform::Window> window_;
  IndexViewController* main_ = nullptr;
  ZTNavgationViewController* nav_ = nullptr;
};

// ---- The category list -------------------------------------------------------------------

TEST_F(HomeScreenTest, TheFavouritesHeadTheCatalogueTheLastAddedFirst) {
  const QList<CategoryBean> catalogue{category("trending", {item(1, "trending")}), category("retro", {item(2, "retro")})};
  const struct {
    const char* name;
    QList<qint64> favourites;  // added in this order
    QList<CategoryBean> net;
    QStringList expected;
    QList<qint64> favouriteItems;
  } cases[] = {
      {"no favourites", {}, catalogue, {"trending", "retro"}, {}},
      {"A, B, C and an empty catalogue", {11, 12, 13}, {}, {"favorites"}, {13, 12, 11}},
      {"favourites and a catalogue", {11, 12}, catalogue, {"favorites", "trending", "retro"}, {12, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The favourites are shared and survive from case to case, so all the ids used here are
    // removed before the case adds its own.
    for (qint64 id : {11, 12, 13}) FavoritesManager::shared().remove(id);
    for (qint64 id : c.favourites)
      FavoritesManager::shared().add(id, QStringLiteral("cover%1").arg(id), QStringLiteral("image%1").arg(id), "cat");
    // No view is loaded and no request made: the catalogue is put in by hand, and dataList() alone
    // joins it with the favourites.
    IndexViewController screen;
    screen.netDataList = c.net;
    const QList<CategoryBean> list = screen.dataList();
    EXPECT_EQ(ids(list), c.expected);
    // Without favourites, list[0] is a category of the catalogue, and the checks below would be
    // about the wrong one.
    if (c.favourites.isEmpty()) continue;
    EXPECT_EQ(list[0].title, localized("favorites"));
    EXPECT_EQ(itemIds(list[0]), c.favouriteItems);
    // The newest favourite comes first, so with 11 and 12 added this is 12, and its pictures have
    // to be cover12 and image12 as they were handed to add().
    const ArtItemBean& first = list[0].items->first();
    EXPECT_EQ(first.cover_url, QStringLiteral("cover%1").arg(c.favouriteItems.first()));
    EXPECT_EQ(first.image_url, QStringLiteral("image%1").arg(c.favouriteItems.first()));
    EXPECT_EQ(first.categoryID, "cat");
  }
}

// ---- The catalogue request ---------------------------------------------------------------

TEST_F(HomeScreenTest, TheStoredAnswerFillsTheFeedAtOnceThenTheServicesReplacesItWithOneRequest) {
  API::storeReply(API::art_list, catalogueReply({"stored"}));
  // Nothing of the event loop has run when the next check reads the feed, so the stored category
  // must have been delivered while the view was loading; an answer over the network could not have
  // arrived yet.
  open(false);
  EXPECT_EQ(feedIds(), QStringList{"stored"}) << "before the service answers";
  window_->makeKeyAndVisible();
  ASSERT_TRUE(answered(1));
  ASSERT_TRUE(waitUntil([&] { return feedIds() != QStringList{"stored"}; }));
  EXPECT_EQ(feedIds(), QStringList({"trending", "portrait", "fantasy", "vintage"}));
  EXPECT_EQ(main_->netDataList.size(), 4);
  EXPECT_EQ(catalogueRequests(), 1);
  // Four categories and the header make five sections; with no favourites stored there is no row
  // for them.
  EXPECT_EQ(feed()->collectionView()->numberOfSections(), 5);
  EXPECT_TRUE(toasts_.messages().isEmpty());
}

TEST_F(HomeScreenTest, AnAnswerWithoutCategoriesKeepsTheFeedAndShowsItsReason) {
  const QString refused = refusedBaseUrl();
  const struct {
    const char* name;
    bool stored;
    std::optional<Reply> reply;  // none: no server at all
    QStringList feed;
    bool toast;
    QString message;
  } cases[] = {
      {"code 1 with empty lists", true, Reply::object(QJsonObject{{"code", 1}, {"data", QJsonObject{{"lists", QJsonArray{}}}}}),
       {"stored"}, false, {}},
      {"code 0", true, Reply::code(0), {"stored"}, true, "code:0"},
      {"no server, nothing stored", false, std::nullopt, {}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The defaults outlive a case, so the stored reply is removed first and written again only
    // where the case wants one. Otherwise the last case would start with the feed of the one
    // before.
    platform::UserDefaults::standard().remove(API(API::art_list).rawValue());
    if (c.stored) API::storeReply(API::art_list, catalogueReply({"stored"}));
    h_.service.clearRequests();
    toasts_.toasts.clear();
    // Declared inside the loop so that the redirect to an address without a server lasts for this
    // case alone. It has to be in place before open(), which sends the request.
    std::optional<ServiceRedirect> elsewhere;
    if (c.reply)
      h_.service.scriptNext(Operation::ArtTemplates, *c.reply);
    else
      elsewhere.emplace(refused);
    open();
    // Where no toast is expected this holds at the first step and proves nothing yet; answered(1)
    // below then gives the reply its time. With no server the toast is the only sign that the
    // request has ended, as the service never counts it.
    ASSERT_TRUE(waitUntil([&] { return !c.toast || !toasts_.toasts.isEmpty(); }));
    if (c.reply) {
      ASSERT_TRUE(answered(1));
    }
    EXPECT_EQ(feedIds(), c.feed);
    if (!c.toast) {
      EXPECT_TRUE(toasts_.messages().isEmpty());
    } else {
      ASSERT_EQ(toasts_.toasts.size(), 1);
      EXPECT_EQ(toasts_.toasts[0].view.data(), main_->view());
      EXPECT_EQ(toasts_.toasts[0].position, platform::ToastPosition::Center);
      if (!c.message.isEmpty()) {
        EXPECT_EQ(toasts_.toasts[0].message, c.message);
      } else {
        // The wording of a transport error is not fixed, so it is enough that there is one. For a
        // code the exact text is compared above.
        EXPECT_FALSE(toasts_.toasts[0].message.isEmpty()) << "the transport error";
      }
    }
    if (!c.reply) {
      EXPECT_EQ(feed()->collectionView()->numberOfSections(), 1) << "the header alone";
    }
    window_.reset();
    drainEvents();
  }
}

TEST_F(HomeScreenTest, PullToRefreshAsksOnceWithoutTheStoredAnswerAndAlwaysStopsTheIndicator) {
  API::storeReply(API::art_list, catalogueReply({"stored"}));
  open();
  ASSERT_TRUE(answered(1));
  ASSERT_TRUE(waitUntil([&] { return feedIds().size() == 4; }));
  OffsetableRefreshControl* control = feed()->refreshControl();
  ASSERT_EQ(feed()->collectionView()->refreshControl(), control);
  EXPECT_EQ(control->offset(), UtilsStore::statusBarHeight()) << "below the status bar";
  const struct {
    const char* name;
    std::optional<Reply> reply;  // none: the service's own answer
  } cases[] = {{"the catalogue", std::nullopt}, {"code 0", Reply::code(0)}, {"a broken reply", Reply::raw("<html>")}};
  // Opening the screen made the first request. The three pulls bring the total to 2, 3 and 4, so a
  // pull that asked twice would break the equality below.
  int asked = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reply) h_.service.scriptNext(Operation::ArtTemplates, *c.reply);
    // A pull by hand: the control enters its refreshing state and then reports it. Both are
    // needed, since the signal starts the request and the state is what has to end afterwards,
    // after a failure as after a success.
    control->beginRefreshing();
    emit control->valueChanged();
    // Read right after the signal, before the event loop runs again, so the service's answer
    // cannot have arrived and hide a stored one delivered first.
    EXPECT_EQ(feedIds().size(), 4) << "the stored answer is not delivered again";
    ASSERT_TRUE(answered(++asked));
    EXPECT_EQ(catalogueRequests(), asked) << "one request a pull";
    ASSERT_TRUE(waitUntil([&] { return !control->isRefreshing(); }));
    EXPECT_EQ(feedIds().size(), 4);
  }
}

// ---- What a change of the favourites reloads ---------------------------------------------

// The feed, noting every item it is asked to draw.
class RecordingFeed : public HomeUIView {
 public:
  // The path is noted before the real feed makes the cell, so drawing goes on as usual and `drawn`
  // keeps the order of the requests, repeats included.
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* cv, const IndexPath& ip) override {
    drawn << ip;
    return HomeUIView::cellForItemAt(cv, ip);
  }
  QList<IndexPath> drawn;
};

// A first favourite adds a section and the loss of the last one takes it away, so both need a full
// reload. Going from 2 to 1 keeps the section and still reloads everything; 1 to 2 and 3 to 2
// redraw just the row. The rule looks at the number after the change, not at its direction.
TEST_F(HomeScreenTest, AChangeOfTheFavouritesReloadsTheFavouritesRowOnlyWhileTwoOrMoreRemain) {
  const struct {
    int before;
    int after;
    bool rowOnly;
  } cases[] = {{0, 1, false}, {1, 0, false}, {2, 1, false}, {1, 2, true}, {3, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.before).arg(c.after).toStdString());
    // Leaves exactly the favourites 1 to n and returns the list the screen would give its feed.
    // The throwaway screen serves to build that list and never loads a view.
    const auto favourites = [](int n) {
      for (qint64 id = 1; id <= 3; ++id) FavoritesManager::shared().remove(id);
      for (qint64 id = 1; id <= n; ++id) FavoritesManager::shared().add(id, {}, {}, {});
      IndexViewController screen;
      screen.netDataList = {category("a", {item(50, "a")}), category("b", {item(60, "b")})};
      return screen.dataList();
    };
    RecordingFeed feed;
    feed.resize(390, 844);
    feed.show();
    // The starting list is set and reloaded directly, without setData(), and the record is cleared
    // after the layout. What `drawn` holds later is thus the work of the one setData() call below.
    feed.dataList = favourites(c.before);
    feed.collectionView()->reloadData();
    feed.collectionView()->layoutIfNeeded();
    feed.drawn.clear();
    feed.setData(favourites(c.after));
    feed.collectionView()->layoutIfNeeded();
    if (c.rowOnly) {
      EXPECT_EQ(feed.drawn, QList<IndexPath>({IndexPath{1, 0}}));
    } else {
      // The header in section 0 does not depend on the favourites, so its being drawn again is the
      // mark of a full reload.
      EXPECT_TRUE(feed.drawn.contains(IndexPath{0, 0})) << "everything is drawn again";
    }
    // The header and the two catalogue categories make three sections, and the favourites add one
    // however many they are.
    EXPECT_EQ(feed.collectionView()->numberOfSections(), 3 + (c.after > 0 ? 1 : 0));
  }
}

TEST_F(HomeScreenTest, ALaunchWithOneFavouriteAndNoCatalogueShowsItThenReloadsOnlyItsRow) {
  FavoritesManager::shared().add(7, {}, {}, "a");
  // Takes over from the fixture's redirect before open(), so the catalogue request fails. The
  // toast is then the sign that the failure has been handled and the feed has settled.
  ServiceRedirect nowhere(refusedBaseUrl());
  open();
  ASSERT_TRUE(waitUntil([&] { return !toasts_.toasts.isEmpty(); }));
  ASSERT_EQ(feed()->collectionView()->numberOfSections(), 2) << "the header and the favourites";
  HomeItemView* favourites = row(1);
  ASSERT_TRUE(favourites);
  EXPECT_EQ(favourites->dataList.size(), 1);
  // Nothing here hands the feed a new list: the change of the shared favourites has to reach the
  // open screen by itself. The row is looked up again afterwards because a reload may put another
  // cell in its place.
  FavoritesManager::shared().add(8, {}, {}, "a");
  feed()->collectionView()->layoutIfNeeded();
  favourites = row(1);
  ASSERT_TRUE(favourites);
  ASSERT_EQ(favourites->dataList.size(), 2);
  EXPECT_EQ(favourites->dataList[0].id, 8);
  EXPECT_EQ(feed()->collectionView()->numberOfSections(), 2);
}

// ---- Pages, roads, advertising --------------------------------------------------------------

TEST_F(HomeScreenTest, TabsSwitchPagesLogAndPresentTheChat) {
  open();
  CustomizeViewController* custom = main_->customVC();
  AIVorlixViewController* tools = main_->vorlixVC();
  // The search covers the players that exist at this moment, so the customize page is asked for
  // first, two lines above. Its clip is known by its source, as the header's banner has a player
  // of its own.
  platform::FakeVideoPlayer* clip = nullptr;
  for (const auto& p : players_.players)
    if (p && p->source().contains("custom")) clip = p;
  ASSERT_TRUE(clip);
  const auto shown = [](platform::ViewController* vc) { return !vc->view()->isHidden(); };
  const QStringList kinds{"homepage", "tab_customize", "customize", "aivorlix_page"};
  // The rows are one sequence, each starting from the page the last one left. A second tap on
  // customize logs the click and plays the clip again, but not the show. Tag 99 belongs to no page
  // and changes nothing. With both pages hidden, the feed underneath is what the user sees.
  const struct {
    int tag;
    bool custom;
    bool tools;
    QStringList events;
    int plays;  // of the customize clip, added by the tap
  } cases[] = {
      {1, true, false, {"tab_customize/click", "customize/show"}, 1},
      {1, true, false, {"tab_customize/click"}, 1},
      {0, false, false, {"homepage/show"}, 0},
      {2, false, true, {"aivorlix_page/view"}, 0},
      {2, false, true, {}, 0},
      {0, false, false, {}, 0},
      {99, false, false, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // Events and plays add up over the whole test, so the counts before the tap are kept and only
    // what came after them is compared.
    const int before = int(events_.namesOf(kinds).size());
    const int plays = int(clip->calls().count("play"));
    main_->onTabClick(c.tag);
    EXPECT_EQ(shown(custom), c.custom);
    EXPECT_EQ(shown(tools), c.tools);
    EXPECT_EQ(events_.namesOf(kinds).mid(before), c.events);
    EXPECT_EQ(clip->calls().count("play") - plays, c.plays);
    EXPECT_FALSE(main_->presentedViewController());
  }
  // The chat is not a page: it comes up over the screen in a navigation controller of its own,
  // which is why the taps above also check that nothing is presented.
  main_->onTabClick(3);
  auto* presented = dynamic_cast<platform::NavigationController*>(main_->presentedViewController());
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->modalPresentationStyle(), platform::ModalPresentationStyle::FullScreen);
  EXPECT_EQ(presented->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
  EXPECT_TRUE(dynamic_cast<ChatBotViewController*>(presented->viewControllers().first()));
}

// The pages behind the feed are not made with it: they come a while after it appears, or
// at once when something wants one first, and then lie over the feed, hidden, under the bar.
TEST_F(HomeScreenTest, ThePagesBehindTheFeedComeAfterItAppearsOrWhenFirstWantedUnderTheTabBar) {
  const struct {
    const char* name;
    bool tapFirst;  // else the time passes
  } cases[] = {{"after the feed appears", false}, {"a tap on the tools tab first", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    // Found as child objects instead of through customVC() and vorlixVC(), so that looking for a
    // page cannot count as wanting it and load its view early.
    auto* custom = main_->findChild<CustomizeViewController*>();
    auto* tools = main_->findChild<AIVorlixViewController*>();
    ASSERT_TRUE(custom && tools);
    // Stops one millisecond short of the delay, where neither page may be loaded. The single
    // millisecond added below then pins the exact moment.
    time_.scheduler.advance(IndexViewController::kPagesAfterAppearMs - 1);
    drainEvents();
    EXPECT_FALSE(custom->isViewLoaded());
    EXPECT_FALSE(tools->isViewLoaded());

    if (c.tapFirst) {
      main_->onTabClick(IndexTabBarView::Vorlix);
    } else {
      time_.scheduler.advance(1);
      drainEvents();
    }
    QWidget* v = main_->view();
    // Qt keeps child widgets in stacking order, later ones on top. A page's index has to lie above
    // the feed's and below the tab bar's, or the page would be covered or would cover the bar.
    const QObjectList stack = v->children();
    for (platform::ViewController* page : {static_cast<platform::ViewController*>(custom),
                                           static_cast<platform::ViewController*>(tools)}) {
      SCOPED_TRACE(page->metaObject()->className());
      ASSERT_TRUE(page->isViewLoaded());
      EXPECT_EQ(page->parentViewController(), main_);
      EXPECT_EQ(page->view()->parentWidget(), v);
      EXPECT_EQ(page->view()->geometry(), v->rect());
      EXPECT_GT(stack.indexOf(page->view()), stack.indexOf(main_->homeContentView()));
      EXPECT_LT(stack.indexOf(page->view()), stack.indexOf(main_->tabBarView()));
    }
    EXPECT_TRUE(custom->view()->isHidden());
    // A tap on the tools tab loads both pages but shows only the one it asked for; when the time
    // passes instead, both stay hidden.
    EXPECT_EQ(!tools->view()->isHidden(), c.tapFirst);
    EXPECT_EQ(main_->customVC(), custom);
    window_.reset();
    drainEvents();
  }
}

TEST_F(HomeScreenTest, TheWarmStartScreenFollowsAStayLongerThanTheSplashControl) {
  open();
  auto& center = platform::NotificationCenter::defaultCenter();
  // The length of the stay is measured on virtual time, so three seconds away cost no real ones. A
  // stay of 3000 ms is not enough and 3001 is: the comparison is strict.
  const auto away = [&](qint64 ms) {
    center.post(platform::Notifications::kDidEnterBackground);
    time_.scheduler.advance(ms);
    center.post(platform::Notifications::kWillEnterForeground);
  };
  away(3000);
  EXPECT_FALSE(main_->presentedViewController()) << "exactly splash_control";
  away(3001);
  EXPECT_TRUE(qobject_cast<HotSplashAdVC*>(main_->presentedViewController()));
  ASSERT_TRUE(waitUntil([&] { return !main_->presentedViewController(); })) << "none ready: it goes";

  main_->onTabClick(IndexTabBarView::Chat);
  // Waits until the chat's own presentation has finished, so the next return from the background
  // meets a settled screen and not one still being animated.
  ASSERT_TRUE(waitUntil([&] { return main_->presentedViewController() && !main_->presentedViewController()->isBeingPresented(); }));
  platform::ViewController* chat = main_->presentedViewController();
  away(3001);
  EXPECT_EQ(main_->presentedViewController(), chat) << "nothing over the chat";
}

TEST_F(HomeScreenTest, ATemplateLeadsThroughTheSizeSheetToItsFaceSwap) {
  open();
  ASSERT_TRUE(answered(1));
  ASSERT_TRUE(waitUntil([&] { return feedIds().size() == 4; }));
  HomeItemView* first = row(1);
  ASSERT_TRUE(first);
  // The row logs the tap, with "" and 0 for what the template lacks.
  first->onItemClick(ArtItemBean{});
  // The handler is called on the row directly, as a tap on a picture would do. The two taps leave
  // two sheets, and the totals below cover both: two requests and one show of the interstitial for
  // each.
  first->onItemClick(item(7, "c7"));
  const auto taps = events_.named("template", "click");
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0].params, (QVariantMap{{"category", ""}, {"template_id", 0}}));
  EXPECT_EQ(taps[1].params, (QVariantMap{{"category", "c7"}, {"template_id", 7}}));
  EXPECT_EQ(ads_.fake.count("request:page_ad_inter@main_click"), 4);
  EXPECT_EQ(ads_.fake.count("show:page_ad_inter@main_click"), 2);
  const QList<SelectSizeAlert*> sheets = window_->findChildren<SelectSizeAlert*>();
  ASSERT_EQ(sheets.size(), 2);
  // The first sheet belongs to the template without an id and is closed unused. The second carries
  // template 7, which is how the checks on the new screen tell that the right one was passed on.
  sheets[0]->onClose();
  SelectSizeAlert* sheet = sheets[1];
  sheet->selectItem(rawValue(SizeType::size_4_5));
  sheet->onContinueTapped();
  // The new screen does not have to be on the stack when the call returns, so the test waits for
  // it and only then reads the template and size it was given.
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<SelectPhotoViewController*>(top()); }));
  auto* swap = qobject_cast<SelectPhotoViewController*>(top());
  ASSERT_TRUE(swap->artItemBean);
  EXPECT_EQ(swap->artItemBean->id, 7);
  EXPECT_EQ(swap->size, SizeType::size_4_5);
  const auto sizes = events_.named("template_selectsize", "click");
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].params.value("size"), "size_4_5");
}

TEST_F(HomeScreenTest, AllOfASectionOpensItsPageAndLogsItsCategory) {
  FavoritesManager::shared().add(7, {}, {}, "a");
  open();
  ASSERT_TRUE(answered(1));
  ASSERT_TRUE(waitUntil([&] { return feedIds().size() == 5; }));
  const struct {
    int section;
    // The sections count the header: 1 is the favourites, 2 trending and 3 portrait. Portrait is
    // therefore number 2 in the feed's list, and that index, not the section, is what the opened
    // page has to receive.
    QString category;
  } cases[] = {{1, "favorites"}, {3, "portrait"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    platform::CollectionView* list = feed()->collectionView();
    // The title view exists only for what is laid out near the visible part, so the section is
    // brought into view and laid out before it is looked up.
    list->scrollToItem({c.section, 0}, platform::CollectionView::ScrollCenteredVertically, false);
    list->layoutIfNeeded();
    auto* header = qobject_cast<HomeSectionHeaderView*>(
        list->supplementaryView(platform::kElementKindSectionHeader, {c.section, 0}));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->tvTitle()->text(), feed()->dataList[c.section - 1].title.value_or(""));
    const int shows = ads_.fake.count("show:page_ad_inter@main_click");
    header->btAll()->click();
    EXPECT_EQ(ads_.fake.count("show:page_ad_inter@main_click"), shows + 1);
    auto* all = qobject_cast<AllCategoryViewController*>(top());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->selectIndex, c.section - 1);
    EXPECT_EQ(events_.named("homepage_category", "click").back().params.value("category"), c.category);
    // Back to the root before the next case, so that its tap starts from the main screen and top()
    // cannot find the page of this one.
    nav_->popToRootViewController(false);
    drainEvents();
  }
}

TEST_F(HomeScreenTest, TheEntriesAndTheUserButtonLeadToTheirScreens) {
  open();
  feed()->collectionView()->layoutIfNeeded();
  auto* header = qobject_cast<HomeHeaderView*>(feed()->collectionView()->cellForItem({0, 0}));
  ASSERT_TRUE(header);
  // The entry takes the same road as the customize tab: its own event comes first, then the tab's
  // click and the page's show, and the bar marks the tab as selected too.
  UIView::zt_touchUpInSideViewAction(header->customEntryceView());
  EXPECT_TRUE(main_->tabBarView()->customItem()->isSelected());
  EXPECT_FALSE(main_->tabBarView()->homeItem()->isSelected());
  EXPECT_FALSE(main_->customVC()->view()->isHidden());
  EXPECT_EQ(events_.namesOf({"home_btn_customswap", "tab_customize", "customize"}),
            QStringList({"home_btn_customswap/click", "tab_customize/click", "customize/show"}));
  main_->onTabClick(IndexTabBarView::Home);

  UIView::zt_touchUpInSideViewAction(header->babyFaceEntryceView());
  // Compared by class name, so the test does not need the declaration of that screen.
  EXPECT_EQ(top()->className(), "BabyFaceViewController");
  EXPECT_EQ(events_.named("home_btn_babygen", "click").size(), 1u);
  nav_->popToRootViewController(false);
  header->btUser()->click();
  EXPECT_EQ(top()->className(), "SettingViewController");
  EXPECT_EQ(events_.named("homepage_settings", "click").size(), 1u);
  nav_->popToRootViewController(false);
  // The age change's road is the tool list's age row (tool list tests).
}

TEST_F(HomeScreenTest, TheNewUsersInterstitialShowsOnceAndTheInterstitialIsAskedForAtCreation) {
  // Both launches share one set of defaults, as SetUp() runs once for the whole test. The flag
  // cleared by the first is what keeps the second from showing the interstitial again, while the
  // ordinary request is made at both.
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    ads_.fake.calls.clear();
    open();
    EXPECT_EQ(ads_.fake.count("show:page_ad_new@main"), launch == 0 ? 1 : 0);
    EXPECT_EQ(ads_.fake.count("request:page_ad_inter@main_create"), 1);
    // Read with a default of true, so false means that the value was really written. showAd()
    // answered false here, so the one chance is used up by the attempt and not by a success.
    EXPECT_FALSE(UtilsStore::getBool("shouldShowInterNew", true)) << "cleared though none was ready";
    window_.reset();
    drainEvents();
  }
}

// ---- The warm-start screen ---------------------------------------------------------------

TEST_F(HomeScreenTest, TheWarmStartScreenShowsAReadyAdvertisementAndGoesWhenItCloses) {
  open();
  // Switched on after open(), so that the main screen's own attempts were still told no and the
  // advertisement shown here is the warm-start screen's.
  ads_.fake.showResult = true;
  auto* ad = new HotSplashAdVC;
  // Follows the screen past its deletion, which is how the test learns both that a foreign close
  // leaves it alive and that its own close destroys it.
  QPointer<HotSplashAdVC> alive(ad);
  main_->present(ad, false);
  drainEvents();
  EXPECT_EQ(ads_.fake.count("show:page_ad_splash@splash_complete"), 1);
  EXPECT_TRUE(alive && ad->isShowingAd());
  EXPECT_EQ(ads_.fake.listeners().size(), 1);
  ads_.fake.tell([](IQNMediationMgrListener* l) { l->onAdClosed({"page_ad_inter", AD_FORMAT::INTERSTITIAL}); });
  drainEvents();
  EXPECT_TRUE(alive) << "another placement's close";
  ads_.fake.tell([](IQNMediationMgrListener* l) { l->onAdClosed({"page_ad_splash", AD_FORMAT::SPLASH}); });
  ASSERT_TRUE(waitUntil([&] { return !main_->presentedViewController(); }));
  EXPECT_FALSE(alive);
  // The screen was the one listener. Had it stayed registered, the next notification would call
  // into a deleted object.
  EXPECT_TRUE(ads_.fake.listeners().isEmpty());
}

// ---- Rows and hearts -----------------------------------------------------------------------

TEST_F(HomeScreenTest, AHeartActsOnTheFavouritesAsTheyAre) {
  FavoritesManager& favourites = FavoritesManager::shared();
  // Counts entries rather than asking whether there is one, as the same template can be stored
  // twice. A tap on such a favourite has to remove both: 2 before, 0 after.
  const auto entries = [&](qint64 id) {
    int n = 0;
    for (const auto& f : favourites.list) n += f->templateID == id;
    return n;
  };
  HomeImageItem cell;
  cell.resize(124, 124);
  const struct {
    const char* name;
    std::optional<qint64> id;
    int stored;         // entries of the template before the tap
    bool heartShows;    // how the heart looks before the tap, stale or not
    int after;
    bool selected;
    const char* event;  // logged by the tap
  } cases[] = {
      {"not a favourite", 5, 0, false, 1, true, "template_tofav"},
      {"a favourite twice", 5, 2, true, 0, false, "template_cancelfav"},
      {"stale: drawn as one, is not", 5, 0, true, 1, true, "template_tofav"},
      {"stale: drawn as none, is one", 5, 1, false, 0, false, "template_cancelfav"},
      {"no id", std::nullopt, 0, false, 0, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    favourites.remove(5);
    for (int i = 0; i < c.stored; ++i) favourites.add(5, {}, {}, "a");
    ArtItemBean bean = item(5, "a");
    bean.id = c.id;
    cell.setBean(bean);
    // Set after setBean(), so the heart can contradict the stored favourites. The tap has to go by
    // what is stored: drawn as a favourite but not stored as one, it adds the template.
    cell.favoriteButton()->setSelected(c.heartShows);
    const size_t adds = events_.named("template_tofav").size();
    const size_t removes = events_.named("template_cancelfav").size();
    cell.favoriteButton()->click();
    EXPECT_EQ(entries(5), c.after);
    // Without an id the tap does nothing, so the heart keeps the look it was given; otherwise it
    // ends up matching the stored state.
    EXPECT_EQ(cell.favoriteButton()->isSelected(), c.id ? c.selected : c.heartShows);
    EXPECT_EQ(events_.named("template_tofav").size() - adds, c.event && QString(c.event) == "template_tofav" ? 1u : 0u);
    EXPECT_EQ(events_.named("template_cancelfav").size() - removes,
              c.event && QString(c.event) == "template_cancelfav" ? 1u : 0u);
  }
}

TEST_F(HomeScreenTest, TheFeedsShape) {
  HomeUIView feed;
  feed.resize(390, 844);
  feed.show();
  platform::CollectionView* list = feed.collectionView();
  list->layoutIfNeeded();
  EXPECT_EQ(list->numberOfSections(), 1) << "the header alone";
  EXPECT_EQ(list->contentInset(), QMarginsF(0, -UtilsStore::statusBarHeight(), 0, 60));

  feed.dataList = {category("a", {item(1, "a"), item(2, "a"), item(3, "a"), item(4, "a")}), category("b", {}),
                   CategoryBean{}};
  list->reloadData();
  list->layoutIfNeeded();
  // The header keeps the proportions 1178 to 1374, which at a width of 390 gives about 454.89
  // points. The literal is 390.0 because integer division would make the height 0.
  const qreal header = 390.0 / 1178 * 1374;
  EXPECT_EQ(list->layoutAttributesForItem({0, 0})->frame, QRectF(0, 0, 390, header));
  for (int s = 1; s <= 3; ++s) {
    SCOPED_TRACE(s);
    // A section takes 204 points, 50 for the title and 154 for the row. Section 2 thus starts at
    // about 658.89 and its row at 708.89. The empty categories take the same space as the full
    // one.
    const qreal top = header + (s - 1) * (50 + 154);
    EXPECT_EQ(list->layoutAttributesForSupplementaryElement(platform::kElementKindSectionHeader, {s, 0})->frame,
              QRectF(0, top, 390, 50));
    EXPECT_EQ(list->layoutAttributesForItem({s, 0})->frame, QRectF(0, top + 50, 390, 154));
  }
  // Either answer will do: no attributes at all, or a frame without area.
  const auto noHeader = list->layoutAttributesForSupplementaryElement(platform::kElementKindSectionHeader, {0, 0});
  EXPECT_TRUE(!noHeader || noHeader->frame.isEmpty()) << "section 0 has no title";

  // A category without items or a title: an empty, 124-point strip under an empty title.
  list->scrollToItem({3, 0}, platform::CollectionView::ScrollTop, false);
  list->layoutIfNeeded();
  auto* empty = qobject_cast<HomeItemView*>(list->cellForItem({3, 0}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->dataList.isEmpty());
  // The strip sits in the middle of its 154-point row: 15 above, 124 for the pictures and 15
  // below.
  EXPECT_EQ(empty->collectionView()->geometry(), QRect(0, 15, 390, 124));
  auto* untitled = qobject_cast<HomeSectionHeaderView*>(list->supplementaryView(platform::kElementKindSectionHeader, {3, 0}));
  ASSERT_TRUE(untitled);
  EXPECT_EQ(untitled->tvTitle()->text(), "");
  EXPECT_EQ(untitled->tvTitle()->x(), 25);
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge; the same
  // goes for right() below. The QRectF frames further down give the true edge and need no such
  // step.
  EXPECT_EQ(untitled->tvTitle()->geometry().bottom() + 1, 50);
  EXPECT_EQ(untitled->btAll()->geometry().right() + 1, 390 - 20);
  EXPECT_NEAR(untitled->btAll()->geometry().center().y(), untitled->tvTitle()->geometry().center().y(), 1);
  int reported = -1;
  feed.onCategoryClick = [&](int s) { reported = s; };
  untitled->btAll()->click();
  EXPECT_EQ(reported, 3) << "the section, not the category's index";

  // A row of four: the first picture 20 in, the last 20 from the right edge at the end.
  list->scrollToItem({1, 0}, platform::CollectionView::ScrollTop, false);
  list->layoutIfNeeded();
  auto* row = qobject_cast<HomeItemView*>(list->cellForItem({1, 0}));
  ASSERT_TRUE(row);
  platform::CollectionView* pictures = row->collectionView();
  pictures->layoutIfNeeded();
  // Both frame and offset are in content coordinates. The first picture starts at 0, so the
  // 20-point margin shows as a resting offset of -20.
  EXPECT_EQ(pictures->layoutAttributesForItem({0, 0})->frame.left() - pictures->contentOffset().x(), 20);
  EXPECT_EQ(pictures->layoutAttributesForItem({0, 1})->frame.left(), 124 + 10) << "10 points apart";
  pictures->setContentOffset(pictures->maximumContentOffset());
  // Four pictures and three gaps end at 4 * 124 + 3 * 10 = 526. For the last one to stand 20
  // points from the right edge, the largest offset has to be 526 + 20 - 390 = 156.
  EXPECT_EQ(pictures->contentOffset().x() + 390 - pictures->layoutAttributesForItem({0, 3})->frame.right(), 20);
  ArtItemBean tapped;
  row->onItemClick = [&](const ArtItemBean& b) { tapped = b; };
  // Picture 2 counts from zero and is the template with id 3, so the callback has to pass on the
  // template itself and not its position.
  row->didSelectItemAt(pictures, {0, 2});
  EXPECT_EQ(tapped.id, 3);
}

}  // namespace
