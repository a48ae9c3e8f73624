// The all-categories screen: the category strip's selection, the pager and the strip kept
// in step (open, settle, strip tap), the favourites coming and going under them, the pan
// left to the back swipe near the edge, the pages' grids and hearts, and the template road.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Utils/FavoritesManager.h"
#include "Core/DebugLog.h"
#include "Core/Localized.h"
#include "Module/Alert/SelectSizeAlert.h"
#include "Module/AllCategory/AllCategoryViewController.h"
#include "Module/AllCategory/CustomGestureCollectionView.h"
#include "Module/AllCategory/View/CategoryIndicatorItemView.h"
#include "Module/AllCategory/View/CategoryIndicatorView.h"
#include "Module/AllCategory/View/CategoryItemCell.h"
#include "Module/AllCategory/View/CategoryPageCell.h"
#include "Module/Index/IndexViewController.h"
#include "API/ArtTemplatesData.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "localservice/DemoContent.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "support/ConfigTestSupport.h"
#include "support/DrainEvents.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"

namespace {

using platform::IndexPath;

// Tests the category strip on its own, then the whole all-categories screen, where a strip and a
// pager show one list. That list is the main screen's catalogue, with a favourites page in front
// while there are favourites, so adding the first or removing the last shifts every category by
// one place. The screen tests fill netDataList before open(), then change the list or the
// favourites and check that strip, pager and title still agree. Shared services are replaced for
// the length of a test, and animations run on the virtual clock.
struct RecordingMediation : QNMediationMgr {
  // Both calls are noted as kind:key@scene and answered false, so counting one string counts one
  // kind of call, and the screen has to carry on without an ad.
  bool requestAd(const QString& key, const QString& scene) override {
    calls << QStringLiteral("request:%1@%2").arg(key, scene);
    return false;
  }
  bool showAd(const QString& key, const QString& scene) override {
    calls << QStringLiteral("show:%1@%2").arg(key, scene);
    return false;
  }
  QStringList calls;
};

// The id is optional because a template without one is a case of its own: its heart must do
// nothing.
ArtItemBean item(std::optional<qint64> id, const QString& category) {
  ArtItemBean b;
  b.id = id;
  b.categoryID = category;
  return b;
}

// The id is the title in lower case, "Cat1" giving "cat1". The items are set even when none are
// passed, so a category is empty rather than without a list.
CategoryBean category(const QString& title, QList<ArtItemBean> items = {}) {
  CategoryBean c;
  c.id = title.toLower();
  c.title = title;
  c.items = std::move(items);
  return c;
}

// Category i holds one template with id 100 + i, so the first id on a page tells which category it
// shows: 103 means "Cat3".
QList<CategoryBean> categories(int n) {
  QList<CategoryBean> list;
  for (int i = 0; i < n; ++i) list << category(QStringLiteral("Cat%1").arg(i), {item(100 + i, QString::number(i))});
  return list;
}

QStringList titles(const QList<CategoryBean>& list) {
  QStringList out;
  // A missing title becomes "-", which keeps the result as long as the list and makes the gap
  // visible in a comparison.
  for (const CategoryBean& c : list) out << c.title.value_or("-");
  return out;
}

// ---- The strip -------------------------------------------------------------------------------

class StripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strip.resize(390, 50);
    strip.dataList = {category("Trending"), category("Portrait"), category("Fantasy"), category("Vintage"),
                      category("Anime")};
    strip.show();
    // Selected without animation, so the offset is in place at once; the tests begin with
    // "Fantasy" chosen and centred.
    strip.select(2, false, true);
    strip.onItemClick = [this](int i) {
      clicks << i;
      // Noted inside the callback, to prove that the strip had already moved its selection when
      // the owner was told.
      selectedAtClick << strip.selectIndex;
    };
  }
  CategoryIndicatorItemView* itemView(int i) {
    // Cells come into being in the layout pass, so a pending one is run first. An item out of the
    // live area still gives null.
    strip.collectionView()->layoutIfNeeded();
    return qobject_cast<CategoryIndicatorItemView*>(strip.collectionView()->cellForItem({0, i}));
  }
  // Where item i stands centred, within the strip's range.
  QPointF centred(int i) {
    const QRectF f = strip.collectionView()->layoutAttributesForItem({0, i})->frame;
    const auto* cv = strip.collectionView();
    // 195 is half the strip's width of 390. Items near either end cannot be centred, so the offset
    // is held to the range the strip can scroll.
    return QPointF(std::clamp(f.center().x() - 195, cv->minimumContentOffset().x(), cv->maximumContentOffset().x()), 0);
  }
  // Stands before the strip, so it is built first and destroyed last, and no scroll of the strip
  // outlives its clock.
  platform::ScopedVirtualTime time;
  CategoryIndicatorView strip;
  QList<int> clicks;
  QList<int> selectedAtClick;
};

// Choosing item 2 again does something only when forced. The list has items 0 to 4, so 5 and -1
// are refused even when forced, and the selection stays as it was.
TEST_F(StripTest, SelectingKeepsToTheListAndRecentresOnlyWhenItMayChange) {
  ASSERT_TRUE(itemView(2));
  EXPECT_TRUE(itemView(2)->isShowingSelection());
  EXPECT_FALSE(itemView(1)->isShowingSelection());
  EXPECT_EQ(strip.selectTitle, "Fantasy");
  EXPECT_EQ(strip.collectionView()->contentOffset(), centred(2));

  struct Case {
    const char* label;
    int index;
    bool force;
    bool emptyList;
    bool changes;  // the items reloaded and item 2 re-centred
  };
  const Case cases[] = {
      {"2, not forced", 2, false, false, false}, {"2, forced", 2, true, false, true},
      {"5, not forced", 5, false, false, false}, {"5, forced", 5, true, false, false},
      {"-1, not forced", -1, false, false, false}, {"-1, forced", -1, true, false, false},
      {"0 on an empty list, forced", 0, true, true, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.label);
    const QList<CategoryBean> kept = strip.dataList;
    // Emptied without telling the strip, whose item views still stand; index 0 is refused because
    // select looks at the list itself.
    if (tc.emptyList) strip.dataList.clear();
    // Moved by hand and the selected look taken away: a reload puts it back.
    strip.collectionView()->setContentOffset({0, 0});
    // The look is changed on the item view alone, not in the strip, so a selected look afterwards
    // proves that the items were reloaded.
    itemView(2)->applySelection(false);
    strip.select(tc.index, false, tc.force);
    EXPECT_EQ(strip.selectIndex, 2);
    EXPECT_EQ(strip.selectTitle, "Fantasy");
    // Here only the index and title are checked; the list goes back in place for the cases that
    // follow.
    if (tc.emptyList) {
      strip.dataList = kept;
      continue;
    }
    EXPECT_EQ(itemView(2)->isShowingSelection(), tc.changes);
    EXPECT_EQ(strip.collectionView()->contentOffset(), tc.changes ? centred(2) : QPointF(0, 0));
  }
}

TEST_F(StripTest, ATapSelectsWithAnimationThenTellsTheOwner) {
  strip.collectionView()->setContentOffset(centred(2));
  // The selected item: nothing changes in the strip, the owner still hears of it.
  strip.didSelectItemAt(strip.collectionView(), {0, 2});
  EXPECT_EQ(clicks, QList<int>{2});
  EXPECT_EQ(strip.collectionView()->contentOffset(), centred(2));

  strip.didSelectItemAt(strip.collectionView(), {0, 4});
  EXPECT_EQ(clicks, (QList<int>{2, 4}));
  EXPECT_EQ(selectedAtClick.last(), 4) << "selected before the owner is told";
  EXPECT_EQ(strip.selectTitle, "Anime");
  // The virtual clock has not moved since the tap, so the animated scroll cannot have arrived yet;
  // 400 ms are enough for it to finish.
  EXPECT_NE(strip.collectionView()->contentOffset(), centred(4)) << "on its way";
  time.scheduler.advance(400);
  // The last item keeps its inset from the strip's end.
  EXPECT_EQ(strip.collectionView()->contentOffset(), centred(4));
  // Centring the last item would go past the end, so the clamped offset and the strip's maximum
  // are the same.
  EXPECT_EQ(strip.collectionView()->contentOffset(), strip.collectionView()->maximumContentOffset());
  EXPECT_TRUE(itemView(4)->isShowingSelection());
  EXPECT_FALSE(itemView(2)->isShowingSelection());

  strip.select(0, false, false);
  // The first item cannot be centred either: the offset stops at the minimum of -20, the inset
  // before the first item.
  EXPECT_EQ(strip.collectionView()->contentOffset(), QPointF(-20, 0));
  // An item without a title is 30 wide; the text of "Fantasy" has to add more than 40 to that.
  EXPECT_EQ(CategoryIndicatorView::itemWidth(std::nullopt), 30);
  EXPECT_GT(CategoryIndicatorView::itemWidth(QStringLiteral("Fantasy")), 30 + 40);
}

// ---- The screen -------------------------------------------------------------------------------

class AllCategoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders and the defaults are moved to the temporary directory before the main screen is
    // built, so that whatever it reads or keeps stays within the test.
    platform::Folders::setRootForTesting(dir_.path());
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    setDebugSinkForTesting([](const QString&) {});
    // The main screen's list without its view: the catalogue and the favourites.
    main_ = std::make_unique<IndexViewController>();
    // The screen under test is not handed the main screen by open(); it reaches the list through
    // this global, which therefore has to be set before a screen is opened.
    indexVC = main_.get();
  }
  void TearDown() override {
    // The window and its screens go first, with their pending events, while the main screen they
    // draw on still exists. The global is cleared before the object it points to is destroyed.
    window_.reset();
    drainEvents();
    indexVC = nullptr;
    main_.reset();
    setDebugSinkForTesting(nullptr);
    platform::UserDefaults::resetStandardForTesting();
    platform::Folders::setRootForTesting({});
  }

  // Builds a new window with the screen pushed over a plain root, so that it can also be popped.
  // The index is set before the push because the screen opens on it. The pointers nav_ and screen_
  // are good only as long as this window.
  AllCategoryViewController* open(int selectIndex) {
    window_ = std::make_unique<platform::Window>();
    nav_ = new ZTNavgationViewController(new platform::ViewController);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    screen_ = new AllCategoryViewController;
    screen_->selectIndex = selectIndex;
    nav_->pushViewController(screen_, false);
    drainEvents();
    return screen_;
  }
  CustomGestureCollectionView* pager() const { return screen_->collectionView(); }
  CategoryIndicatorView* strip() const { return screen_->indicatorView(); }
  qreal pageWidth() const { return pager()->width(); }
  // Takes a fraction as well, so that page(1.5) is the offset halfway between pages 1 and 2.
  QPointF page(qreal i) const { return QPointF(i * pageWidth(), 0); }
  CategoryPageCell* pageCell(int i) {
    pager()->layoutIfNeeded();
    return qobject_cast<CategoryPageCell*>(pager()->cellForItem({0, i}));
  }
  CategoryItemCell* itemCell(int pageIndex, int item) {
    // The page has to be live before its grid can be asked; a page scrolled out of sight may have
    // no cell, and then the answer is null.
    CategoryPageCell* p = pageCell(pageIndex);
    if (!p) return nullptr;
    p->collectionView()->layoutIfNeeded();
    return qobject_cast<CategoryItemCell*>(p->collectionView()->cellForItem({0, item}));
  }
  // The strip's offset with item i centred.
  QPointF stripCentred(int i) {
    auto* cv = strip()->collectionView();
    const QRectF f = cv->layoutAttributesForItem({0, i})->frame;
    // Uses the strip's real width, since here the screen lays the strip out, and clamps in the
    // same way for the items near the ends.
    return QPointF(std::clamp(f.center().x() - cv->width() / 2.0, cv->minimumContentOffset().x(),
                              cv->maximumContentOffset().x()),
                   0);
  }
  void favour(qint64 id) { FavoritesManager::shared().add(id, {}, {}, QStringLiteral("c")); }

  platform::ScopedVirtualTime time_;
  QTemporaryDir dir_;
  // Initialised from dir_, so it has to stay below it. Each test starts with favourites kept in
  // its own directory.
  ScopedShared<FavoritesManager, FavoritesManager> favorites_{dir_.filePath("favorites")};
  ScopedShared<QNMediationMgr, RecordingMediation> ads_;
  EventLogRecorder events_;
  std::unique_ptr<IndexViewController> main_;
  std::unique_ptr<platform::Window> window_;
  ZTNavgationViewController* nav_ = nullptr;
  AllCategoryViewController* screen_ = nullptr;
};

TEST_F(AllCategoryTest, OpensOnItsCategoryAndKeepsStripAndPagerInStep) {
  main_->netDataList = categories(7);
  open(3);
  EXPECT_TRUE(screen_->isFirstInit);
  // Seven pages for seven categories: without a favourite there is no page in front, so strip and
  // pager indexes match the catalogue's.
  EXPECT_EQ(pager()->numberOfItemsInSection(0), 7);
  // Page 3 and strip item 3, centred, at once.
  EXPECT_EQ(pager()->contentOffset(), page(3));
  EXPECT_EQ(strip()->selectIndex, 3);
  EXPECT_EQ(strip()->collectionView()->contentOffset(), stripCentred(3));
  EXPECT_EQ(pager()->size(), pageCell(3)->size());
  // 103 is 100 + 3, so the page shown belongs to "Cat3" and is not merely at the right offset.
  EXPECT_EQ(pageCell(3)->dataList.first().id, 103);
  EXPECT_EQ(titles(strip()->dataList), titles(main_->netDataList));

  // A settle on page 5: the strip follows, animated.
  pager()->setContentOffset(page(5));
  // Moving the offset from code is not a settle; the end of the motion is reported by hand, and
  // only then does the strip follow.
  screen_->scrollViewDidEndDecelerating(pager());
  EXPECT_EQ(strip()->selectIndex, 5);
  EXPECT_NE(strip()->collectionView()->contentOffset(), stripCentred(5));
  time_.scheduler.advance(400);
  EXPECT_EQ(strip()->collectionView()->contentOffset(), stripCentred(5));

  // A settle on the page already selected changes nothing, not even the strip's scroll.
  strip()->collectionView()->setContentOffset({0, 0});
  screen_->scrollViewDidEndDecelerating(pager());
  // The strip was moved off item 5 beforehand; selecting again would have started a scroll back to
  // it.
  EXPECT_EQ(strip()->collectionView()->contentOffset(), QPointF(0, 0));
  // A settle between pages (no page near the middle) keeps the selection.
  pager()->setContentOffset(page(1.5));
  // At 1.5 pages the middles of pages 1 and 2 both lie half a width from the pager's middle, so
  // neither counts as centred.
  EXPECT_FALSE(screen_->centredVisibleCell().has_value());
  screen_->scrollViewDidEndDecelerating(pager());
  EXPECT_EQ(strip()->selectIndex, 5);

  // A strip tap jumps the pager at once; the strip scrolls with animation.
  strip()->didSelectItemAt(strip()->collectionView(), {0, 1});
  EXPECT_EQ(pager()->contentOffset(), page(1));
  EXPECT_EQ(strip()->selectIndex, 1);
  // Either sign will do: the strip is still in motion, or it has not yet reached the tapped item.
  EXPECT_TRUE(strip()->collectionView()->isDecelerating() || strip()->collectionView()->contentOffset() != stripCentred(1));
}

TEST_F(AllCategoryTest, FavouritesComingAndGoingKeepTheCategoryShown) {
  main_->netDataList = categories(4);
  open(1);
  const QString favourites = localized("favorites");
  struct Step {
    const char* label;
    std::function<void()> change;
    int index;  // strip and pager
    QString title;
    int favouritesShown;  // templates on the favourites page, -1 for none
  };
  // The steps build on each other and must keep this order. "Cat1" is at index 1 of the catalogue;
  // the first favourite puts a page in front and makes it 2, and it stays 2 until the last
  // favourite goes and makes it 1 again.
  const Step steps[] = {
      {"0 -> 1: one further on", [&] { favour(1); }, 2, "Cat1", 1},
      {"1 -> 2: nothing moves", [&] { favour(2); }, 2, "Cat1", 2},
      {"2 -> 3: nothing moves", [&] { favour(3); }, 2, "Cat1", 3},
      {"3 -> 2: nothing moves", [&] { FavoritesManager::shared().remove(3); }, 2, "Cat1", 2},
      {"2 -> 1: nothing moves", [&] { FavoritesManager::shared().remove(2); }, 2, "Cat1", 1},
      {"1 -> 0: one back", [&] { FavoritesManager::shared().remove(1); }, 1, "Cat1", -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    s.change();
    // No animation: everything stands where it goes at once.
    EXPECT_EQ(strip()->selectIndex, s.index);
    EXPECT_EQ(strip()->selectTitle, s.title);
    EXPECT_EQ(pager()->contentOffset(), page(s.index));
    EXPECT_FALSE(pager()->isDecelerating());
    // Strip and pager are both held against the main screen's list, so neither can lag behind when
    // the favourites page comes or goes.
    EXPECT_EQ(titles(strip()->dataList), titles(main_->dataList()));
    EXPECT_EQ(pager()->numberOfItemsInSection(0), main_->dataList().size());
    if (s.favouritesShown >= 0) {
      EXPECT_EQ(strip()->dataList.first().title, favourites);
      // Page 0 has to be scrolled into view to have a cell. The offset is then put back, so that
      // the next step starts from the page the selection stands for.
      pager()->setContentOffset(page(0));
      EXPECT_EQ(pageCell(0)->dataList.size(), s.favouritesShown);
      pager()->setContentOffset(page(s.index));
    }
  }
}

TEST_F(AllCategoryTest, TheLastFavouriteRemovedOnItsPageOrWithNoCatalogue) {
  // On the favourites page: the first category.
  main_->netDataList = categories(3);
  favour(1);
  open(0);
  EXPECT_EQ(strip()->selectTitle, localized("favorites"));
  FavoritesManager::shared().remove(1);
  // The index stays 0, but it now means another page: the favourites are gone and "Cat0" has moved
  // up into their place.
  EXPECT_EQ(strip()->selectIndex, 0);
  EXPECT_EQ(strip()->selectTitle, "Cat0");
  EXPECT_EQ(pager()->contentOffset(), page(0));
  EXPECT_EQ(pageCell(0)->dataList.first().id, 100);

  // With an empty catalogue: an empty pager and strip, nothing selected, no fault.
  window_.reset();
  // The first screen is taken down completely before the list is changed, so that only the newly
  // opened one answers to what follows.
  drainEvents();
  main_->netDataList.clear();
  favour(5);
  open(0);
  // The favourites page stands alone, with no category behind it for the selection to move to when
  // it goes.
  EXPECT_EQ(pager()->numberOfItemsInSection(0), 1);
  FavoritesManager::shared().remove(5);
  EXPECT_EQ(pager()->numberOfItemsInSection(0), 0);
  EXPECT_TRUE(strip()->dataList.isEmpty());
  EXPECT_EQ(strip()->collectionView()->numberOfItemsInSection(0), 0);
  EXPECT_TRUE(pager()->visibleCells().isEmpty());
  // And back: the favourite's page comes again.
  favour(6);
  EXPECT_EQ(strip()->selectIndex, 0);
  EXPECT_EQ(pager()->numberOfItemsInSection(0), 1);
}

TEST_F(AllCategoryTest, ACatalogueAnswerAfterThePushReachesStripAndPagerTogether) {
  main_->netDataList = categories(2);
  open(1);
  // The main screen's answer came: one category more ahead of this one.
  QList<CategoryBean> fresh = categories(3);
  // Turns Cat0, Cat1, Cat2 into Cat2, Cat0, Cat1, so the category on show moves from index 1 to 2
  // and has to be found again by what it is, not by where it was.
  fresh.move(2, 0);
  main_->netDataList = fresh;
  // One pixel more in height is enough to make the view lay itself out again.
  screen_->view()->resize(screen_->view()->size() + QSize(0, 1));  // a layout pass
  drainEvents();
  EXPECT_EQ(titles(strip()->dataList), titles(fresh));
  EXPECT_EQ(strip()->selectIndex, 2);
  EXPECT_EQ(strip()->selectTitle, "Cat1");
  EXPECT_EQ(pager()->contentOffset(), page(2));
}

TEST_F(AllCategoryTest, ARightwardPanNearTheLeftEdgeIsLeftToTheBackSwipe) {
  main_->netDataList = categories(3);
  open(1);
  // A copy of the closure, so that it can still be called at the end, when the pager it came from
  // is gone.
  const auto closure = pager()->panGestureShouldBeginClosure;
  ASSERT_TRUE(closure);
  struct Case {
    const char* label;
    qreal x;
    qreal velocity;
    bool pages;
  };
  // Only a rightward pan is given up, and only up to and including x 80. Leftward pans and those
  // without sideways speed page even at x 10.
  const Case cases[] = {
      {"rightward from x 80", 80, 300, false},
      {"rightward from x 81", 81, 300, true},
      {"leftward from x 10", 10, -300, true},
      {"no sideways speed from x 10", 10, 0, true},
  };
  QWidget* v = screen_->view();
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.label);
    // The table's x counts from the view's left edge, while the recogniser takes the press in
    // global coordinates.
    const QPointF press = v->mapToGlobal(QPointF(tc.x, 400));
    EXPECT_EQ(pager()->gestureRecognizerShouldBegin(platform::PanGestureRecognizer(pager(), press, {tc.velocity, 0})),
              tc.pages);
  }
  // The screen gone: refused.
  nav_->popViewController(false);
  drainEvents();
  // A leftward pan from x 200 would page on a live screen, so this refusal comes from the screen
  // being gone, not from the edge rule.
  EXPECT_FALSE(closure(platform::PanGestureRecognizer(nullptr, QPointF(200, 400), QPointF(-300, 0))));
}

TEST_F(AllCategoryTest, PagesShowTheirTemplatesAndHeartsFollowTheFavourites) {
  main_->netDataList = {category("Empty"), category("Full", {item(7, "full"), item(std::nullopt, "full"), item(8, "full")})};
  open(0);
  // An empty category is an empty page.
  EXPECT_TRUE(pageCell(0)->dataList.isEmpty());
  EXPECT_EQ(pageCell(0)->collectionView()->numberOfItemsInSection(0), 0);
  screen_->scrollToPage(1);
  CategoryPageCell* full = pageCell(1);
  ASSERT_TRUE(full);
  // Two columns share the width of 390 less 40 and the gap of 16: 334 / 2 = 167. The second
  // template then starts at x 183, and the second row at y 167 + 25 = 192.
  const qreal side = (390 - 40 - 16) / 2.0;
  EXPECT_EQ(full->collectionView()->layoutAttributesForItem({0, 1})->frame, QRectF(side + 16, 0, side, side));
  EXPECT_EQ(full->collectionView()->layoutAttributesForItem({0, 2})->frame.top(), side + 25);

  // A template without an id: its heart does nothing.
  CategoryItemCell* noId = itemCell(1, 1);
  ASSERT_TRUE(noId);
  EXPECT_FALSE(noId->favoriteButton()->isSelected());
  noId->favoriteButton()->click();
  // The category has templates with ids too, so an empty list also shows that no neighbour was
  // added in its place.
  EXPECT_TRUE(FavoritesManager::shared().list.isEmpty());

  // Added on its page: the favourites page comes first and shows it selected; the strip and
  // pager move on with their category.
  itemCell(1, 0)->favoriteButton()->click();
  ASSERT_EQ(FavoritesManager::shared().list.size(), 1);
  // "Full" was page 1 and is now page 2, behind the new favourites page, so the same template is
  // looked up there below.
  EXPECT_EQ(strip()->selectIndex, 2);
  EXPECT_EQ(pager()->contentOffset(), page(2));
  EXPECT_TRUE(itemCell(2, 0)->favoriteButton()->isSelected());
  screen_->scrollToPage(0);
  ASSERT_TRUE(itemCell(0, 0));
  EXPECT_EQ(itemCell(0, 0)->bean->id, 7);
  EXPECT_TRUE(itemCell(0, 0)->favoriteButton()->isSelected());

  // A stale heart acts by the list: shown unselected, a favourite is still taken out once.
  itemCell(0, 0)->favoriteButton()->setSelected(false);
  itemCell(0, 0)->onFavorite();
  // Going by the heart's look, the press would have added the template; the list already holds it,
  // so it is removed.
  EXPECT_TRUE(FavoritesManager::shared().list.isEmpty());
}

TEST_F(AllCategoryTest, ATemplateLeadsThroughTheSizeSheetToItsFaceSwap) {
  main_->netDataList = {category("Full", {item(7, "c7")})};
  open(0);
  pageCell(0)->didSelectItemAt(pageCell(0)->collectionView(), {0, 0});
  // A second tap with a bean that has no id: it has to be reported as well, with 0 standing for
  // the id, and to open its own sheet.
  screen_->onItemClick(ArtItemBean{});
  const auto taps = events_.named("template", "click");
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0].params, (QVariantMap{{"category", "c7"}, {"template_id", 7}}));
  EXPECT_EQ(taps[1].params, (QVariantMap{{"category", ""}, {"template_id", 0}}));
  EXPECT_EQ(ads_.fake.calls.count("show:page_ad_inter@all_click"), 2);
  // Each tap shows once and requests twice, which makes 2 and 4 for the two taps. Every call is
  // answered false, and the sheets open all the same.
  EXPECT_EQ(ads_.fake.calls.count("request:page_ad_inter@all_click"), 4);
  const QList<SelectSizeAlert*> sheets = window_->findChildren<SelectSizeAlert*>();
  ASSERT_EQ(sheets.size(), 2);
  // Both sheets are open at once. Closing the second must leave the first working; the id 7
  // checked at the end shows that sheets[0] belongs to the first tap.
  sheets[1]->onClose();
  sheets[0]->selectItem(rawValue(SizeType::size_9_16));
  sheets[0]->onContinueTapped();
  // The way to the next screen needs both real events and scheduler time, so each round of the
  // wait also moves the virtual clock on by 16 ms.
  ASSERT_TRUE(processEventsUntil([&] {
    time_.scheduler.advance(16);
    return qobject_cast<SelectPhotoViewController*>(nav_->viewControllers().last()) != nullptr;
  }));
  auto* swap = qobject_cast<SelectPhotoViewController*>(nav_->viewControllers().last());
  ASSERT_TRUE(swap->artItemBean);
  EXPECT_EQ(swap->artItemBean->id, 7);
  EXPECT_EQ(swap->size, SizeType::size_9_16);
  const auto sizes = events_.named("template_selectsize", "click");
  // Just one report: the sheet that was closed without continuing sends no size.
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].params.value("size"), "size_9_16");
}

// The screen as the user sees it, over the local service's catalogue and covers, with a
// favourite: for looking at, when PELLORA_SHOT_DIR names a folder.
TEST_F(AllCategoryTest, Shots) {
  if (qEnvironmentVariableIsEmpty("PELLORA_SHOT_DIR")) GTEST_SKIP() << "PELLORA_SHOT_DIR not set";
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // The catalogue passes through JSON text and the decoder, so the screen gets beans made from a
  // service answer rather than built by hand.
  const auto data = platform::decodeJSON<ArtTemplatesData>(
      QJsonDocument(localservice::DemoContent::catalogue(h.service.baseUrl())).toJson(QJsonDocument::Compact));
  ASSERT_TRUE(data && data->lists);
  main_->netDataList = *data->lists;
  // Counts on the catalogue having at least two categories, the second with at least two
  // templates, and on this one having an id.
  const ArtItemBean& liked = main_->netDataList[1].items->at(1);
  FavoritesManager::shared().add(*liked.id, liked.cover_url, liked.image_url, liked.categoryID);
  // With the favourites in front, index 2 is the catalogue's second category, the one that holds
  // the liked template, so its selected heart can be seen.
  open(2);
  const QDir out(qEnvironmentVariable("PELLORA_SHOT_DIR"));
  const auto shoot = [&](const QString& name) {
    // Covers come over loopback on the real clock; the fades run on the virtual one.
    QElapsedTimer t;
    t.start();
    // Runs for 1.5 s of real time; each turn gives the event loop at most 20 ms and moves the
    // virtual clock on by 20, so downloads and fades both get ahead.
    while (t.elapsed() < 1500) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      time_.scheduler.advance(20);
    }
    window_->grab().save(out.filePath(name + ".png"));
  };
  shoot("all_category_open_at_2");
  // Strip item 0 is the favourites page here, because a favourite was added before the screen
  // opened.
  strip()->didSelectItemAt(strip()->collectionView(), {0, 0});
  shoot("all_category_favourites");
}

}  // namespace
