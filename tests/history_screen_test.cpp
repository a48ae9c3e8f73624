// The history pages and screen: day sections, marks shared across pages, select-all,
// saving to the photo library, deleting, the pager with its strip, and a long history.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

#include "Common/Utils/ReferenceDate.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/AllCategory/CustomGestureCollectionView.h"
#include "Module/History/HistoryImageDetailViewController.h"
#include "Module/History/HistoryPhotosViewController.h"
#include "Module/History/HistoryViewController.h"
#include "Module/History/View/EmptyView.h"
#include "Module/History/View/HistoryIndicatorView.h"
#include "Module/History/View/HistoryPhotoCell.h"
#include "Module/Setting/view/SettingsHeaderReusableView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "support/HistoryFixture.h"
#include "support/Pointer.h"

namespace {

using Page = HistoryViewController;
using Screen = HistoryPhotosViewController;

// Local time, because sections split at local midnight: a fixed zone could move a record to
// another day depending on where the tests run.
QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime); }

// The helpers drive the screen through its own handlers and then compare two sides: the records in
// the fake store and the cells that show them.
class HistoryScreen : public HistoryFixture {
 protected:
  // Pushes without animation, then loads the view of each page, so a test can inspect pages that
  // have not been swiped to. Events are drained first for the screen and then for its pages. The
  // navigation stack holds the screen, so tests that go back watch it through a QPointer.
  Screen* open() {
    auto* vc = new Screen;
    nav_->pushViewController(vc, false);
    vc->view();
    drainEvents();
    for (Page* p : vc->viewControllers()) p->view();
    drainEvents();
    return vc;
  }
  static QStringList names(const Page::SectionData& s) {
    QStringList out;
    for (const auto& r : s.list) out << r->imageName;
    return out;
  }
  // The live thumbnail cells of a page, laid out now.
  static QList<HistoryPhotoCell*> cells(Page* page) {
    // Without this, visibleCells() could still describe the layout before the last reload or
    // scroll.
    page->collectionView()->layoutIfNeeded();
    QList<HistoryPhotoCell*> out;
    for (auto* c : page->collectionView()->visibleCells())
      if (auto* cell = dynamic_cast<HistoryPhotoCell*>(c)) out << cell;
    return out;
  }
  // isVisibleTo(c) asks whether the border would show if the cell did, so marks can be counted on
  // a page that is off screen, where isVisible() would be false.
  static int marked(Page* page) {
    int n = 0;
    for (HistoryPhotoCell* c : cells(page)) n += c->borderView()->isVisibleTo(c) ? 1 : 0;
    return n;
  }
  // Reads the records, not the cells; an unset mark counts as unselected. Paired with marked(), it
  // shows whether data and display agree.
  int selectedCount() const {
    int n = 0;
    for (const auto& r : history_.fake.list) n += r->isSelected.value_or(false) ? 1 : 0;
    return n;
  }
  // Calls the delegate method directly, without pointer events. What it does depends on the mode:
  // it opens the detail screen, or toggles the mark while editing.
  void tap(Page* page, int section, int item) { page->didSelectItemAt(page->collectionView(), {section, item}); }
  int libraryFiles() const {
    return int(QDir(library_.fake.folder()).entryList({"*.png"}, QDir::Files).size());
  }
};

// ---- sections ---------------------------------------------------------------------------------

TEST_F(HistoryScreen, SectionsAreDaysNewestFirstByKind) {
  const auto morning = add(local(2026, 3, 10, 9, 0), ResultType::faceSwap);
  const auto evening = add(local(2026, 3, 10, 18, 45), ResultType::aiBaby);
  // This one and the next are an hour apart but on either side of midnight, so they belong to
  // different days.
  const auto late = add(local(2026, 3, 8, 23, 30), ResultType::ageChanger);
  const auto early = add(local(2026, 3, 9, 0, 30), ResultType::ageChanger);
  // A record without a kind belongs on the "all" page and on none of the pages by kind.
  const auto untyped = add(local(2026, 3, 9, 12, 0), std::nullopt);
  const auto twin = add(local(2026, 3, 10, 9, 0), ResultType::faceSwap);  // same moment as `morning`
  const auto& list = history_.fake.list;

  const QList<Page::SectionData> all = Page::makeSections(list, std::nullopt);
  ASSERT_EQ(all.size(), 3);
  // Newest first within the day as well: 18:45 leads. The two 9:00 records tie and keep the order
  // they were added in.
  EXPECT_EQ(names(all[0]), QStringList({evening->imageName, morning->imageName, twin->imageName}));
  EXPECT_EQ(names(all[1]), QStringList({untyped->imageName, early->imageName}));
  EXPECT_EQ(names(all[2]), QStringList({late->imageName}));
  // The heading depends on the day alone: 9:00 gives the same text as the section led by 18:45.
  EXPECT_EQ(all[0].dateString, Page::dayText(local(2026, 3, 10, 9, 0)));
  EXPECT_NE(all[1].dateString, all[2].dateString);

  const QList<Page::SectionData> age = Page::makeSections(list, ResultType::ageChanger);
  ASSERT_EQ(age.size(), 2);
  EXPECT_EQ(names(age[0]), QStringList({early->imageName}));
  EXPECT_EQ(names(age[1]), QStringList({late->imageName}));
  const QList<Page::SectionData> swaps = Page::makeSections(list, ResultType::faceSwap);
  ASSERT_EQ(swaps.size(), 1);
  EXPECT_EQ(names(swaps[0]), QStringList({morning->imageName, twin->imageName}));
  for (ResultType t : {ResultType::faceSwap, ResultType::aiBaby, ResultType::ageChanger})
    for (const auto& s : Page::makeSections(list, t))
      for (const auto& r : s.list) EXPECT_NE(r, untyped);
  EXPECT_TRUE(Page::makeSections(list, ResultType::aiBaby).size() == 1);
}

TEST(HistoryDayText, FourDigitYearsAndNoMeridiemInAnyLocale) {
  // Zone and locale are both passed in, so the machine's settings play no part. The hour is past
  // noon so that a time of day slipping into a 12-hour text would bring a PM with it.
  const QDateTime afternoon = QDateTime(QDate(2026, 7, 4), QTime(15, 20), QTimeZone::utc());
  const QTimeZone utc = QTimeZone::utc();
  struct Case {
    const char* locale;
    const char* expected;  // empty: only the shape is checked
  };
  const Case cases[] = {
      {"en_US", "07/04/2026"},
      {"de_DE", "04.07.2026"},
      {"ja_JP", "2026/07/04"},
      {"ko_KR", ""},
      {"en_AU", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const QString text = HistoryViewController::dayText(afternoon, QLocale(QString::fromLatin1(c.locale)), utc);
    if (*c.expected) {
      EXPECT_EQ(text, QString::fromLatin1(c.expected));
    }
    EXPECT_TRUE(text.contains("2026"));
    // Finds a two-digit year: 26 with no digit on either side. "04.07.26" would match, while
    // "04.07.2026" does not, because a 0 stands before the 26.
    EXPECT_FALSE(text.contains(QRegularExpression("(^|\\D)26(\\D|$)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(" AM"));
    EXPECT_FALSE(text.contains(" PM"));
    // Three or more d's in a date pattern mean a weekday name; "dd" for the day number passes.
    EXPECT_FALSE(HistoryViewController::dayFormat(QLocale(QString::fromLatin1(c.locale))).contains("ddd"));
  }
}

TEST_F(HistoryScreen, AnEmptyPageShowsTheEmptyViewAndNoHeader) {
  add(QDateTime::currentDateTime(), ResultType::faceSwap);
  Screen* vc = open();
  // Pages are indexed with "all" at 0, then face swap at 1, baby at 2 and age at 3.
  Page* baby = vc->viewControllers()[2];
  Page* all = vc->viewControllers()[0];
  EXPECT_EQ(baby->collectionView()->numberOfSections(), 0);
  EXPECT_TRUE(baby->emptyView()->isVisibleTo(baby->view()));
  EXPECT_EQ(baby->emptyView()->titleLabel()->text(), localized("no_content"));
  EXPECT_FALSE(all->emptyView()->isVisibleTo(all->view()));
  // Headers are created by layout, so the lookup below needs it done first.
  all->collectionView()->layoutIfNeeded();
  auto* header = dynamic_cast<SettingsHeaderReusableView*>(
      all->collectionView()->supplementaryView(platform::kElementKindSectionHeader, {0, 0}));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->tvTitle()->text(), Page::dayText(QDateTime::currentDateTime()));
}

// ---- selection ------------------------------------------------------------------------------------

TEST_F(HistoryScreen, MarksAreSharedAcrossPagesAndClearedOnLeaving) {
  // On "all" these become section 0 with the age picture of the 3rd, and section 1 with the baby
  // picture at 11:00 followed by the face swap at 10:00.
  add(local(2026, 1, 2, 10, 0), ResultType::faceSwap);
  add(local(2026, 1, 2, 11, 0), ResultType::aiBaby);
  add(local(2026, 1, 3, 11, 0), ResultType::ageChanger);
  Screen* vc = open();
  Page* all = vc->viewControllers()[0];
  Page* baby = vc->viewControllers()[2];
  EXPECT_FALSE(vc->saveButton()->isEnabled());

  // Outside edit mode a tap opens the detail screen.
  tap(all, 0, 0);
  drainEvents();
  EXPECT_TRUE(qobject_cast<HistoryImageDetailViewController*>(nav_->topViewController()));
  // Back to the same screen: the rest of the test goes on with the pages loaded above.
  nav_->popViewController(false);
  idle();
  drainEvents();

  vc->onEdit();
  EXPECT_TRUE(vc->isEditMode());
  EXPECT_TRUE(vc->editBar()->isVisibleTo(vc->view()));
  EXPECT_TRUE(vc->selectButton()->isVisibleTo(vc->view()));
  EXPECT_FALSE(vc->editButton()->isVisibleTo(vc->view()));
  EXPECT_EQ(vc->backButton()->title(), localized("select"));

  // The baby-face picture is section 1, item 0 on "all" (11:00 on the 2nd is the older day).
  tap(all, 1, 0);
  EXPECT_EQ(selectedCount(), 1);
  EXPECT_TRUE(vc->saveButton()->isEnabled());
  EXPECT_TRUE(vc->deleteButton()->isEnabled());
  EXPECT_FALSE(vc->selectButton()->isSelected());
  // The tap was made on "all". The mark lives on the record both pages share, so the baby page's
  // cell has to pick it up.
  EXPECT_EQ(marked(baby), 1);  // seen marked on its kind's page
  tap(all, 1, 0);
  EXPECT_EQ(selectedCount(), 0);
  EXPECT_FALSE(vc->saveButton()->isEnabled());

  // Select-all marks every kind, a second tap clears.
  vc->onSelect();
  EXPECT_EQ(selectedCount(), 3);
  EXPECT_TRUE(vc->selectButton()->isSelected());
  EXPECT_EQ(marked(all), 3);
  // The age page holds one of the three records, so it shows one mark.
  EXPECT_EQ(marked(vc->viewControllers()[3]), 1);
  vc->onSelect();
  EXPECT_EQ(selectedCount(), 0);
  EXPECT_FALSE(vc->selectButton()->isSelected());
  EXPECT_FALSE(vc->deleteButton()->isEnabled());
  EXPECT_EQ(marked(all), 0);

  // Marking all by taps selects the select-all button too.
  tap(all, 0, 0);
  tap(all, 1, 0);
  tap(all, 1, 1);
  EXPECT_TRUE(vc->selectButton()->isSelected());

  // Back leaves edit mode: no marks, buttons off; a second back leaves the screen.
  QPointer<Screen> guard(vc);
  // Back has two meanings, decided by the mode: the first press ends editing, the next one pops
  // the screen.
  vc->onBack();
  EXPECT_FALSE(vc->isEditMode());
  EXPECT_EQ(selectedCount(), 0);
  EXPECT_FALSE(vc->saveButton()->isEnabled());
  EXPECT_FALSE(vc->selectButton()->isSelected());
  EXPECT_EQ(marked(all), 0);
  EXPECT_EQ(vc->backButton()->title(), localized("history"));
  EXPECT_EQ(nav_->topViewController(), vc);

  vc->onEdit();
  tap(all, 0, 0);
  vc->onBack();
  vc->onBack();
  // The pointer clears when the screen is destroyed, which can take some rounds of events after
  // the pop.
  EXPECT_TRUE(waitUntil([&] { return !guard; }));

  // Closing with marks and reopening shows none.
  Screen* again = open();
  again->onEdit();
  tap(again->viewControllers()[0], 0, 0);
  // Popped directly, past onBack(), while a record is marked. Marks live on records that outlast
  // the screen, so leaving has to clear them by whatever way it happens.
  nav_->popViewController(false);
  idle();
  drainEvents();
  EXPECT_EQ(selectedCount(), 0);
  Screen* third = open();
  EXPECT_EQ(marked(third->viewControllers()[0]), 0);
}

TEST_F(HistoryScreen, SelectAllOnAnEmptyHistoryChangesNoButton) {
  Screen* vc = open();
  vc->onEdit();
  // With no records, "every record is marked" holds trivially, so the empty list needs its own
  // answer: nothing is selected.
  vc->onSelect();
  EXPECT_FALSE(vc->selectButton()->isSelected());
  EXPECT_FALSE(vc->saveButton()->isEnabled());
  EXPECT_FALSE(vc->deleteButton()->isEnabled());
}

// ---- save -----------------------------------------------------------------------------------------

TEST_F(HistoryScreen, SaveTable) {
  using S = platform::AuthorizationStatus;
  // A row sets up what the save meets and lists what must follow. With access granted and no
  // scripted failure, saved is 3 minus missing.
  struct Case {
    const char* what;
    S status;
    int missing;  // of the three selected pictures, how many are gone from disk
    std::optional<QString> failure;
    int saved;  // pictures in the library afterwards
    bool toast;
    bool alert;
  };
  // An undecided status ends like a refusal, with an alert and nothing saved. One missing picture
  // does not stop the other two, and the toast still comes. With nothing left to save, or a failed
  // change, neither toast nor alert appears.
  const Case cases[] = {
      {"authorised", S::Authorized, 0, std::nullopt, 3, true, false},
      {"limited", S::Limited, 0, std::nullopt, 3, true, false},
      {"not determined", S::NotDetermined, 0, std::nullopt, 0, false, true},
      {"denied", S::Denied, 0, std::nullopt, 0, false, true},
      {"restricted", S::Restricted, 0, std::nullopt, 0, false, true},
      {"one missing", S::Authorized, 1, std::nullopt, 2, true, false},
      {"all missing", S::Authorized, 3, std::nullopt, 0, false, false},
      {"failed change", S::Authorized, 0, QStringLiteral("no room"), 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one fixture, so history and library are emptied for the file counts to start
    // from zero.
    history_.fake.list.clear();
    QDir(library_.fake.folder()).removeRecursively();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    QList<std::shared_ptr<ImageHistory>> records;
    // The index picks the day, the kind and the colour. The colour later tells which record a
    // saved picture came from.
    for (int i = 0; i < 3; ++i) records << add(local(2026, 2, 1 + i, 12, 0), ResultType(i), colours[i]);
    // If the save ignored the marks, this one would make the authorised row save four.
    add(local(2026, 2, 9, 12, 0), ResultType::aiBaby, Qt::black);  // not selected
    // One picture from the memory cache, the others from disk (none anywhere when all are missing).
    if (c.missing < 3) {
      // Skipped when all are missing: a cached picture could be saved without its file, and the
      // row expects none.
      bool cachedOne = false;
      history_.fake.loadImage(records[0], nullptr, [&](const std::optional<QImage>&) { cachedOne = true; });
      ASSERT_TRUE(until([&] { return cachedOne; }));
    }
    // Deletes from the last record down: with one missing, record 2 goes, and record 0, the cached
    // one, keeps its file.
    for (int i = 0; i < c.missing; ++i) QFile::remove(history_.fake.picturePath(records[2 - i]->imageName));
    if (c.missing == 3) QFile::remove(history_.fake.picturePath(records[0]->imageName));
    library_.fake.scriptedAuthorization = c.status;
    library_.fake.scriptedChangeFailure = c.failure;
    // The counter runs on through the rows, so a row compares with its own starting value.
    const int changesBefore = library_.fake.changeCount();
    platform::Haptics::shared().clearCalls();
    toasts_.toasts.clear();
    alerts_.alerts.clear();
    clearEvents();

    Screen* vc = open();
    vc->onEdit();
    // The marks are set on the records without taps, so the screen hears nothing of them until
    // checkEnable() brings its buttons up to date.
    for (const auto& r : records) r->isSelected = true;
    vc->checkEnable();
    vc->onSave();
    EXPECT_EQ(events("history_save", "click").size(), 1);
    // The indicator is up as soon as onSave() returns, and in every row its going marks the end of
    // the save.
    EXPECT_TRUE(platform::Toast::toastActivityView(vc->view()));
    ASSERT_TRUE(until([&] { return !platform::Toast::toastActivityView(vc->view()); }));
    // A toast, haptic or alert that came twice would arrive in these rounds and fail the exact
    // lists below.
    for (int i = 0; i < 5; ++i) drainEvents();

    EXPECT_EQ(libraryFiles(), c.saved);
    EXPECT_EQ(toasts_.messages(), c.toast ? QStringList{localized("saved")} : QStringList());
    EXPECT_EQ(platform::Haptics::shared().calls(), c.toast ? QStringList{"impact heavy"} : QStringList());
    EXPECT_EQ(alerts_.titles(), c.alert ? QStringList{localized("photo_auth_alert_title")} : QStringList());
    if (c.missing == 3) {
      // With no picture to write, the library is not asked for a change at all.
      EXPECT_EQ(library_.fake.changeCount(), changesBefore);
    }
    if (c.saved == 3) {
      // In record order, the cached one included.
      const QList<QImage>& change = library_.fake.lastChange();
      ASSERT_EQ(change.size(), 3);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(change[i].pixelColor(0, 0), colours[i]);
    }
    // Edit mode and marks are left as they were.
    EXPECT_TRUE(vc->isEditMode());
    EXPECT_EQ(selectedCount(), 3);
    // The rows that end in an alert leave it presented, so it is dismissed before the screen is
    // popped and the next row starts.
    if (vc->presentedViewController()) vc->dismiss(false);
    idle();
    nav_->popToRootViewController(false);
    idle();
    drainEvents();
  }
}

#ifndef QT_NO_DEBUG
// EXPECT_DEATH runs its statement in a child process, so the abort does not end the test run. The
// thread is joined inside, so that without an abort the statement finishes and the test reports
// that nothing died. The block is left out under QT_NO_DEBUG, the macro that also turns Q_ASSERT
// off.
TEST(HistoryCacheDeath, OnlyTheMainThreadTouchesTheCache) {
  QTemporaryDir dir;
  ImageHistoryManager store(dir.filePath("h"));
  EXPECT_DEATH(
      {
        std::thread t([&] { store.cachedPictures(); });
        t.join();
      },
      "main thread");
}
#endif

// ---- delete ---------------------------------------------------------------------------------------

TEST_F(HistoryScreen, DeleteRemovesTheMarkedEverywhereAndKeepsEditMode) {
  const auto a = add(local(2026, 4, 1, 8, 0), ResultType::faceSwap);
  const auto b = add(local(2026, 4, 1, 9, 0), ResultType::aiBaby);
  // Gives b a second file on disk, its template, which must go together with its result picture.
  b->templateImageName = b->imageName + "-T";
  solid(Qt::yellow).save(history_.fake.picturePath(*b->templateImageName), "PNG");
  const auto c = add(local(2026, 4, 2, 9, 0), ResultType::ageChanger);
  // The template name was set after add(), so the store is written again to hold it.
  history_.fake.saveStore();
  Screen* vc = open();
  vc->onEdit();
  a->isSelected = true;
  b->isSelected = true;
  vc->checkEnable();
  clearEvents();
  vc->onDelete();
  EXPECT_EQ(events("history_delete", "click").size(), 1);
  auto* alert = qobject_cast<platform::AlertController*>(vc->presentedViewController());
  ASSERT_TRUE(alert);
  ASSERT_TRUE(alert->pressAction(0));  // cancel
  // The first alert must be gone before the next request, or the wait for the second one would
  // find the old one still presented.
  ASSERT_TRUE(waitUntil([&] { return !vc->presentedViewController(); }));
  EXPECT_EQ(history_.fake.list.size(), 3);

  vc->onDelete();
  ASSERT_TRUE(waitUntil([&] { return vc->presentedViewController(); }));
  ASSERT_TRUE(qobject_cast<platform::AlertController*>(vc->presentedViewController())->pressAction(1));
  // Action 1 confirms. The deletion follows through the event loop, so the list is waited for.
  ASSERT_TRUE(waitUntil([&] { return history_.fake.list.size() == 1; }));
  ASSERT_EQ(history_.fake.list.size(), 1);
  EXPECT_EQ(history_.fake.list[0], c);
  // A new manager on the same folder reads what was stored, so this checks the disk and not the
  // list in memory.
  EXPECT_EQ(ImageHistoryManager(history_.fake.baseURL()).list.size(), 1);
  // Of the four pictures, a's, b's, b's template and c's, one stays. The files may go later than
  // the records, hence the wait.
  EXPECT_TRUE(until([&] { return writtenHistoryFiles() == 1; }));
  // c alone is left, on its own day. The face swap and baby pages lost their one record each.
  EXPECT_EQ(vc->viewControllers()[0]->sectionDatas().size(), 1);
  EXPECT_TRUE(vc->viewControllers()[1]->sectionDatas().isEmpty());
  EXPECT_TRUE(vc->viewControllers()[2]->sectionDatas().isEmpty());
  EXPECT_TRUE(vc->isEditMode());
  // The deleted records took their marks with them: the screen stays in edit mode with nothing
  // selected.
  EXPECT_FALSE(vc->saveButton()->isEnabled());
  EXPECT_FALSE(vc->deleteButton()->isEnabled());
  EXPECT_FALSE(vc->selectButton()->isSelected());
  EXPECT_TRUE(platform::Haptics::shared().calls().contains("impact heavy"));

  // Everything gone: still the same.
  vc->onSelect();
  // Called directly, past the alert. Select-all has just turned its button on, and it must go off
  // again once no records remain.
  vc->deleteSelected();
  EXPECT_TRUE(history_.fake.list.isEmpty());
  EXPECT_FALSE(vc->selectButton()->isSelected());
  EXPECT_FALSE(vc->saveButton()->isEnabled());
  vc->viewControllers()[0]->collectionView()->layoutIfNeeded();
  EXPECT_TRUE(vc->viewControllers()[0]->emptyView()->isVisibleTo(vc->viewControllers()[0]->view()));
}

TEST_F(HistoryScreen, DeletingInTheDetailRebuildsEveryPage) {
  add(local(2026, 4, 1, 8, 0), ResultType::faceSwap);
  const auto gone = add(local(2026, 4, 1, 9, 0), ResultType::aiBaby);
  Screen* vc = open();
  // Outside edit mode, so the tap opens the detail screen, here from the baby page and not from
  // "all".
  tap(vc->viewControllers()[2], 0, 0);
  drainEvents();
  auto* detail = qobject_cast<HistoryImageDetailViewController*>(nav_->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->historyImage, gone);
  detail->deleteRecord();
  idle();
  drainEvents();
  EXPECT_EQ(nav_->topViewController(), vc);
  // "All" keeps its one day with the remaining record, although the deletion was started from
  // another page.
  EXPECT_EQ(vc->viewControllers()[0]->sectionDatas().first().list.size(), 1);
  EXPECT_TRUE(vc->viewControllers()[2]->sectionDatas().isEmpty());

  // The handler of a page that is gone does nothing.
  std::function<void()> handler = vc->viewControllers()[0]->reloadAllPages();
  nav_->popViewController(false);
  idle();
  drainEvents();
  // There is nothing to compare afterwards; the test passes if the call returns.
  handler();
}

// ---- pager and strip -----------------------------------------------------------------------------

TEST_F(HistoryScreen, PagerAndStripMoveTogether) {
  add(QDateTime::currentDateTime(), ResultType::faceSwap);
  Screen* vc = open();
  HistoryIndicatorView* strip = vc->historyIndicatorView();
  CustomGestureCollectionView* pager = vc->collectionView();
  EXPECT_EQ(strip->dataList, vc->titles());
  EXPECT_EQ(strip->selectIndex, 0);
  pager->layoutIfNeeded();
  // "All" and the three kinds, one pager item each.
  EXPECT_EQ(pager->numberOfItemsInSection(0), 4);

  // A strip tap pages.
  strip->didSelectItemAt(strip->collectionView(), {0, 2});
  idle();
  EXPECT_EQ(pager->contentOffset().x(), 2 * int(UtilsStore::screenWidth()));
  // A settled swipe moves the strip.
  pager->setContentOffset(QPointF(3 * vc->view()->width(), 0));
  vc->scrollViewDidEndDecelerating(pager);
  EXPECT_EQ(vc->currentIndex(), 3);
  EXPECT_EQ(strip->selectIndex, 3);
  const int reloads = strip->reloadCount();
  vc->scrollViewDidEndDecelerating(pager);
  // Settling on the page already shown must not reload the strip.
  EXPECT_EQ(strip->reloadCount(), reloads);

  // Rightward presses near the left edge belong to the back swipe.
  struct Case {
    qreal x, vx;
    bool pages;
  };
  // The edge ends at x 80: a rightward press there is refused, and at 81 it pages. At x 10 a
  // leftward press or one without speed still pages, so position alone does not decide.
  for (const Case& c : {Case{10, 500, false}, Case{80, 500, false}, Case{81, 500, true}, Case{120, 500, true},
                        Case{10, -500, true}, Case{10, 0, true}})
    EXPECT_EQ(vc->pagerShouldBegin(QPointF(c.x, 400), c.vx), c.pages) << c.x << " " << c.vx;
}

TEST_F(HistoryScreen, OnTheSecondPageARightwardDragFromTheEdgeGoesBackAndFromX120Pages) {
  add(QDateTime::currentDateTime(), ResultType::faceSwap);
  // Real pointer events follow, and they need a window that is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Screen* vc = open();
  QPointer<Screen> guard(vc);
  CustomGestureCollectionView* pager = vc->collectionView();
  const int page = vc->view()->width();
  // Starts on the second page, where a rightward drag has a page to return to, so paging and going
  // back are both possible.
  pager->setContentOffset(QPointF(page, 0));
  Pointer pointer(window_.get(), &time_.scheduler);
  // The pointer works in window coordinates, so a height 300 below the pager's top is mapped to
  // the window.
  const int y = pager->mapTo(window_.get(), QPoint(0, 300)).y();

  pointer.drag({120, y}, {360, y}, 5, 40);
  // Time in this fixture is moved by hand, so the settling after the drag runs when the scheduler
  // is advanced.
  time_.scheduler.advance(1000);
  drainEvents();
  EXPECT_EQ(pager->contentOffset(), QPointF(0, 0));
  EXPECT_EQ(vc->historyIndicatorView()->selectIndex, 0);
  EXPECT_EQ(nav_->topViewController(), vc);

  // 240 pixels leftward, the mirror of the first drag, brings the second page back for the last
  // case.
  pointer.drag({300, y}, {60, y}, 5, 40);
  time_.scheduler.advance(1000);
  drainEvents();
  EXPECT_EQ(pager->contentOffset(), QPointF(page, 0));
  EXPECT_EQ(vc->historyIndicatorView()->selectIndex, 1);

  // From the very edge, rightward: the back swipe's.
  pointer.drag({5, y}, {330, y}, 5, 40);
  // The screen itself is destroyed, where the drag from x 120 left it on top.
  EXPECT_TRUE(waitUntil([&] { return !guard; }));
}

// ---- thumbnails -----------------------------------------------------------------------------------

TEST(HistoryCell, ALateThumbnailForAReusedCellIsIgnored) {
  HistoryPhotoCell cell;
  cell.representedAssetIdentifier = QStringLiteral("B");
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  // The cell has moved on to "B", so the answer for "A" is refused and the image stays empty.
  EXPECT_FALSE(cell.setThumbnail("A", red));
  EXPECT_TRUE(cell.thumbnailImageView()->image().isNull());
  EXPECT_TRUE(cell.setThumbnail("B", red));
  cell.prepareForReuse();
  EXPECT_TRUE(cell.thumbnailImageView()->image().isNull());
  // Reuse clears the identifier as well as the image: even "B", accepted a moment ago, is now
  // refused.
  EXPECT_FALSE(cell.setThumbnail("B", red));
}

TEST_F(HistoryScreen, AFirstPaintReadsThePicturesOnScreenBeforeAnyOther) {
  // Enough days that the grid's margin and the next page have cells of their own, and
  // pictures large enough that reading one takes a while.
  QList<QByteArray> noisy;
  // A fixed seed gives the same pictures on each run.
  QRandomGenerator random(32);
  // Noise hardly compresses, so the PNGs stay near the raw size, 700 x 700 x 3 bytes or about 1.5
  // MB. Four of them are encoded once and shared by the 48 records.
  for (int v = 0; v < 4; ++v) {
    QImage img(700, 700, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, random.generate() | 0xff000000u);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    noisy << buffer.data();
  }
  const QDateTime start = local(2025, 1, 1, 10, 0);
  // Four records a day, an hour apart, over 12 days: i = 5 falls on the second day at 11:00. Kinds
  // take turns, 16 records each.
  for (int i = 0; i < 48; ++i) {
    const auto r = add(start.addDays(i / 4).addSecs((i % 4) * 3600), ResultType(i % 3));
    // Puts the large noise picture in the place of the record's own.
    QFile f(history_.fake.picturePath(r->imageName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(noisy[i % 4]);
  }
  // Thumbnails kept from an earlier test would be ready at once and hide the order of reading.
  Page::dropThumbnailsForTesting();
  // Not open(): that drains events and loads every page, so reading would start before anything
  // watches it.
  auto* vc = new Screen;
  nav_->pushViewController(vc, false);
  vc->view();

  struct Live {
    HistoryPhotoCell* cell;
    bool onScreen;
  };
  // All rectangles are brought into window coordinates. A cell is on screen if something is left
  // of it after cutting with its grid and the pager: a margin cell falls outside the grid, a cell
  // of the next page outside the pager.
  const auto live = [&] {
    QWidget* top = vc->view()->window();
    const QRect pager(vc->collectionView()->mapTo(top, QPoint()), vc->collectionView()->size());
    QList<Live> out;
    for (Page* page : vc->viewControllers()) {
      // Asking such a page for its view would load it and change what is being measured.
      if (!page->isViewLoaded()) continue;
      const QRect grid(page->collectionView()->mapTo(top, QPoint()), page->collectionView()->size());
      // Searches the widget tree, since the cells laid out in the margin are wanted as well.
      for (HistoryPhotoCell* c : page->collectionView()->findChildren<HistoryPhotoCell*>()) {
        if (!c->isVisible() || !c->representedAssetIdentifier) continue;
        const QRect shown = QRect(c->mapTo(top, QPoint()), c->size()) & grid & pager;
        out.append({c, !shown.isEmpty()});
      }
    }
    return out;
  };
  const auto shows = [](const Live& l) { return !l.cell->thumbnailImageView()->image().isNull(); };

  // Looked at before every event the application handles, so no delivery slips between two
  // looks: the moment the last picture on screen is in, none of the others has been read
  // (the next page may show a record of the first, already in).
  struct Watch : QObject {
    std::function<void()> look;
    // Returning false lets the event go on to its receiver, so looking changes nothing.
    bool eventFilter(QObject*, QEvent*) override {
      look();
      return false;
    }
  } watch;
  // Set at the first moment everything on screen has its picture. Later looks return at once, so
  // the loading that follows does not count as early.
  bool seen = false;
  int offScreen = 0;
  QStringList early;
  watch.look = [&] {
    if (seen) return;
    const QList<Live> cells = live();
    // Before the first layout there are no cells, and "all of them show a picture" would be true
    // of nothing.
    if (cells.isEmpty()) return;
    QSet<QString> onScreen;
    for (const Live& l : cells) {
      if (!l.onScreen) continue;
      if (!shows(l)) return;
      onScreen.insert(*l.cell->representedAssetIdentifier);
    }
    seen = true;
    for (const Live& l : cells) {
      // A record may have a cell on "all" and another on its kind's page. If one is on screen, the
      // picture was rightly read and the other cell proves nothing.
      if (l.onScreen || onScreen.contains(*l.cell->representedAssetIdentifier)) continue;
      ++offScreen;
      if (shows(l)) early << *l.cell->representedAssetIdentifier;
    }
  };
  QCoreApplication::instance()->installEventFilter(&watch);
  // Also looks by itself, in case the last picture arrives with no further event to trigger the
  // filter.
  ASSERT_TRUE(until([&] {
    watch.look();
    return seen;
  }));
  QCoreApplication::instance()->removeEventFilter(&watch);
  EXPECT_EQ(early, QStringList());
  // Without cells off screen, the empty list above would prove nothing.
  EXPECT_GT(offScreen, 0);
  // Then the rest, so a scroll or a swipe finds them ready.
  EXPECT_TRUE(until([&] {
    for (const Live& l : live())
      if (!shows(l)) return false;
    return true;
  }));
  // Each picture came at the size the cell paints, the whole picture without a crop.
  const int side = int(std::ceil(vc->viewControllers()[0]->itemSize.width() * vc->view()->devicePixelRatioF()));
  for (const Live& l : live()) {
    const QImage shown = l.cell->thumbnailImageView()->image();
    EXPECT_EQ(shown.size(), QSize(side, side));
  }
}

TEST_F(HistoryScreen, ALongHistoryScrollsWithEveryCellShowingItsOwnPicture) {
  // 1,000 records over 250 days, each picture a colour of its own.
  const QDateTime start = local(2025, 1, 1, 10, 0);
  QHash<QString, QRgb> colourOf;
  for (int i = 0; i < 1000; ++i) {
    // No two colours are equal. 37 is odd, so red repeats every 256 records, and by then blue has
    // moved by 64: record 0 is (0, 0, 0) and record 256 is (0, 0, 64).
    const QColor colour = QColor::fromRgb((i * 37) % 256, (i * 91) % 256, (i / 4) % 256);
    const auto r = add(start.addDays(i / 4).addSecs((i % 4) * 3600), ResultType(i % 3), colour, std::nullopt, 8, 8);
    colourOf.insert(r->imageName, colour.rgb());
  }
  Screen* vc = open();
  Page* all = vc->viewControllers()[0];
  ASSERT_EQ(all->sectionDatas().size(), 250);
  // The last record added is the newest, so it opens the page.
  EXPECT_EQ(all->sectionDatas().first().list.first()->imageName, history_.fake.list.last()->imageName);
  platform::CollectionView* grid = all->collectionView();
  const qreal end = grid->maximumContentOffset().y();
  int mostCells = 0;
  // Steps of 0.7 of the height make neighbouring stops overlap, so no row is skipped. The minimum
  // puts the last stop exactly at the end, where the break below leaves the loop.
  for (qreal y = 0;; y = std::min(end, y + grid->height() * 0.7)) {
    grid->setContentOffset(QPointF(0, y));
    // Thumbnails arrive through the event loop, so each stop waits for its cells before comparing.
    ASSERT_TRUE(until([&] {
      for (HistoryPhotoCell* c : cells(all))
        if (c->thumbnailImageView()->image().isNull()) return false;
      return true;
    })) << y;
    for (HistoryPhotoCell* c : cells(all)) {
      const auto ip = grid->indexPathForCell(c);
      ASSERT_TRUE(ip);
      // From the cell to its place in the grid and from there to the record. The identifier and
      // the painted colour must both match that record; a late picture in a reused cell would pass
      // the first check and fail the second.
      const QString name = all->sectionDatas()[ip->section].list[ip->item]->imageName;
      ASSERT_EQ(c->representedAssetIdentifier, name);
      EXPECT_EQ(c->thumbnailImageView()->image().pixel(0, 0), colourOf.value(name)) << name.toStdString();
    }
    // Counts all cells in the widget tree, hidden ones waiting for reuse included, so it measures
    // what was built and not just what is seen.
    mostCells = std::max(mostCells, int(grid->findChildren<HistoryPhotoCell*>().size()));
    EXPECT_LE(history_.fake.cache().cacheMap().size(), ImageHistoryManager::kCacheCapacity);
    if (y >= end) break;
  }
  // Far below the 1,000 records, which holds if cells are reused while scrolling.
  EXPECT_LE(mostCells, 60);
}

}  // namespace
