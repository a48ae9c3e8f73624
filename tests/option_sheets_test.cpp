// The option sheets between a user's confirm and a job: the output-size sheet (what each
// way out hands on, and when), and the profile questionnaire (what each step logs and
// keeps, and that the job runs exactly once, after the sheet).
#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "Common/Extension/RoundedView.h"
#include "Common/View/ProgressIndicatorView.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Alert/SelectSizeAlert.h"
#include "Module/SelectPhoto/UserProfilePopupController.h"
#include "Module/Setting/Gender.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "support/MediationTestSupport.h"
#include "support/RootWindowTest.h"

namespace {

// The size sheet over a window, with the interstitial placement configured for other
// scenes only, so that each interstitial call leaves its scene in the event log.
class SizeSheetTest : public RootWindowTest, public MediationFixture {
 public:
  void SetUp() override {
    RootWindowTest::SetUp();
    QNMediationMgr::shared().setConfig({{"mediation", QVariantList{placement("page_ad_inter", "interstitial",
                                                                             "unit-inter", {"application"},
                                                                             {"main_click"})}}});
  }

  // Shows a sheet as its callers do and lets the show animation run.
  void showSheet() {
    // The callback records what is true at the moment it runs. A sheet that is hidden but not yet
    // deleted counts as gone, because deletion comes only with a later pass of the event loop.
    sheet = SelectSizeAlert::showOnKeyWindow([this](SizeType size) {
      continued.append(size);
      sheetGoneAtContinue = !sheet || !sheet->isVisible();
      interstitialsAtContinue = sizeClickCalls();
    });
    ASSERT_NE(sheet, nullptr);
    // Goes 20 ms past the animation, so the sheet is at rest when the test goes on.
    time.scheduler.advance(SelectSizeAlert::kAnimationMs + 20);
  }

  // Interstitial calls for the scene "size_click": each asks for the placement twice.
  int sizeClickCalls() {
    // The count covers the whole log since the test began, so callers that show several sheets
    // compare it with an earlier reading. Four matching events, for instance, make two calls.
    int requests = 0;
    for (const auto& e : events.named("mediation", "trigger"))
      if (e.params.value("message") == "dont support request scene:size_click") ++requests;
    return requests / 2;
  }

  // Returns a list and not a single value, so that no highlight or two at once would fail a
  // comparison too. A view's position in the array is its SizeType value.
  QList<SizeType> highlighted() {
    QList<SizeType> out;
    for (int i = 0; i < sheet->sizeViewArray().size(); ++i)
      if (sheet->sizeViewArray()[i]->isHighlighted()) out << SizeType(i);
    return out;
  }

  // The default point is (0, 0), which counts as null and means the centre, so a click on the
  // exact top left corner can't be asked for. The event goes straight to the given widget.
  void click(QWidget* w, QPoint at = {}) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
  }

  QPointer<SelectSizeAlert> sheet;
  QList<SizeType> continued;
  bool sheetGoneAtContinue = false;
  // Stays at -1 until a continuation has run, which no real count can equal.
  int interstitialsAtContinue = -1;
};

TEST_F(SizeSheetTest, TheSheetRisesOverTheWindowFromBelowTheScreen) {
  // Built directly and not shown, the sheet still has its panel just below the screen. Showing it
  // lifts the panel by its own height: on a screen 800 high, from y 800 to 433.
  auto* fresh = new SelectSizeAlert(window.get());
  const int h = int(UtilsStore::screenHeight());
  EXPECT_EQ(fresh->geometry(), QRect(0, 0, int(UtilsStore::screenWidth()), h));
  EXPECT_EQ(fresh->contentView()->geometry(), QRect(0, h, int(UtilsStore::screenWidth()), 367));
  EXPECT_EQ(fresh->selectIndex(), SizeType::size_1_1);
  // Removed by hand so that the sheet shown next is the only one over the window.
  delete fresh;

  showSheet();
  EXPECT_EQ(sheet->parentWidget(), window.get());
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->contentView()->y(), h - 367);
  EXPECT_EQ(highlighted(), QList<SizeType>{SizeType::size_1_1});
}

TEST_F(SizeSheetTest, ContinueHandsTheChoiceOnOnceTheSheetHasLeft) {
  struct Case {
    const char* name;
    // Positions in sizeViewArray(), tapped in order. Position 1 is 3:4, 2 is 4:5 and 3 is 9:16, so
    // {3, 1} ends on 3:4. Tapping 4:5 twice leaves it selected: a tap selects and does not toggle.
    QList<int> taps;
    SizeType expected;
  } cases[] = {{"untouched", {}, SizeType::size_1_1},
               {"9:16 then 3:4", {3, 1}, SizeType::size_3_4},
               {"the selected one again", {2, 2}, SizeType::size_4_5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so what the last sheet handed on has to be cleared.
    continued.clear();
    showSheet();
    for (int i : c.taps) click(sheet->sizeViewArray()[i]);
    EXPECT_EQ(highlighted(), QList<SizeType>{c.expected});
    const int before = sizeClickCalls();
    click(sheet->btContinue());
    EXPECT_EQ(sizeClickCalls(), before + 1);  // at the tap, while the sheet slides out
    // Stops 20 ms short of the end of the slide, where nothing may have been handed on yet. The 40
    // ms that follow end 20 ms beyond it, which brackets the moment of the callback.
    time.scheduler.advance(SelectSizeAlert::kAnimationMs - 20);
    EXPECT_TRUE(continued.isEmpty());
    time.scheduler.advance(40);
    EXPECT_EQ(continued, QList<SizeType>{c.expected});
    EXPECT_TRUE(sheetGoneAtContinue);
    EXPECT_EQ(interstitialsAtContinue, before + 1);
    // The sheet is deleted through the event loop, so the pointer is checked only after the loop
    // has run.
    drainEvents();
    EXPECT_TRUE(sheet.isNull());
  }
}

TEST_F(SizeSheetTest, ClosingNeverContinuesAndTheFirstWayOutWins) {
  struct Case {
    const char* name;
    std::function<void(SizeSheetTest*)> act;
    // How often the continuation must run, whatever the number of clicks.
    int continues;
  } cases[] = {
      {"close button", [](SizeSheetTest* t) { t->click(t->sheet->btClose()); }, 0},
      {"backdrop", [](SizeSheetTest* t) { t->click(t->sheet, {100, 100}); }, 0},
      {"bare part of the panel",
       [](SizeSheetTest* t) {
         // A point 5 from the right edge at half height, where no control sits. A click there
         // closes the sheet just as one on the backdrop does.
         QWidget* panel = t->sheet->contentView();
         t->click(panel, {panel->width() - 5, panel->height() / 2});
       },
       0},
      {"double continue",
       [](SizeSheetTest* t) {
         // No virtual time passes between the two clicks, so the second reaches a sheet that is
         // still sliding out. It adds neither a continuation nor an interstitial call.
         t->click(t->sheet->btContinue());
         t->click(t->sheet->btContinue());
       },
       1},
      {"close, then continue",
       [](SizeSheetTest* t) {
         // Closing settles the outcome, so the later continue hands nothing on.
         t->click(t->sheet->btClose());
         t->click(t->sheet->btContinue());
       },
       0},
      {"continue, then backdrop",
       [](SizeSheetTest* t) {
         // The reverse order: the choice is already on its way, and a click on the backdrop does
         // not take it back.
         t->click(t->sheet->btContinue());
         t->click(t->sheet, {100, 100});
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    continued.clear();
    showSheet();
    const int before = sizeClickCalls();
    c.act(this);
    // One interstitial call for one sheet, whether it is left by closing or by continuing, and
    // also when two clicks are made.
    EXPECT_EQ(sizeClickCalls(), before + 1);
    EXPECT_TRUE(sheet->isDismissing());
    time.scheduler.advance(1000);
    EXPECT_EQ(continued.size(), c.continues);
    drainEvents();
    EXPECT_TRUE(sheet.isNull());
  }
}

TEST_F(SizeSheetTest, ATapOnAChoiceDoesNotClose) {
  showSheet();
  click(sheet->sizeViewArray()[3]);
  click(sheet->sizeViewArray()[3]->tv());  // the text is part of the choice
  // Lets time pass so that a dismissal begun with a delay would show up as well.
  time.scheduler.advance(1000);
  EXPECT_FALSE(sheet->isDismissing());
  EXPECT_EQ(highlighted(), QList<SizeType>{SizeType::size_9_16});
  EXPECT_EQ(sizeClickCalls(), 0);
}

// The questionnaire presented over a window of a phone 852 points high, on virtual time,
// with its own user defaults and the event log recorded.
class QuestionnaireTest : public RootWindowTest {
 public:
  // The constructor runs before SetUp(), so the screen size and the defaults are in place when the
  // base sets up. Members are built before this body, so dir already exists. The profile is a copy
  // of the current one with only its size changed.
  QuestionnaireTest() {
    platform::DeviceProfile p = platform::DeviceProfile::current();
    p.pointSize = QSize(393, 852);
    platform::DeviceProfile::setCurrentForTesting(p);
    platform::UserDefaults::resetStandardForTesting(dir.filePath("defaults.json"));
  }
  // This body runs before the members are destroyed, so the defaults stop using the file in dir
  // before the directory goes.
  ~QuestionnaireTest() override {
    platform::UserDefaults::resetStandardForTesting();
    platform::DeviceProfile::resetForTesting();
  }
  void SetUp() override {
    RootWindowTest::SetUp();
    // Clicks in this fixture are sent to the native window, so it has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  void present() {
    continuations = 0;
    // Starts true and is combined with AND in the handler, so a single continuation that comes
    // while the sheet is still presented leaves it false for good.
    sheetGoneAtContinuation = true;
    sheet = new UserProfilePopupController;
    sheet->onDismissHandler = [this] {
      ++continuations;
      sheetGoneAtContinuation = sheetGoneAtContinuation && root->presentedViewController() == nullptr;
    };
    root->present(sheet, true);
    // 400 ms of virtual time carry the presentation to its end before the test touches the sheet.
    time.scheduler.advance(400);
    ASSERT_EQ(root->presentedViewController(), sheet.data());
  }
  // A click on the item's cell, as the user makes it.
  void choose(platform::CollectionView* list, int item) {
    // Lays the list out first, so that the cell about to be looked up has been made and placed.
    list->layoutIfNeeded();
    platform::CollectionViewCell* cell = list->cellForItem({0, item});
    ASSERT_NE(cell, nullptr) << item;
    ASSERT_TRUE(cell->isVisible());
    // The click goes to the window at the cell's position and not to the cell itself, so a widget
    // lying over the cell would receive it instead.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      cell->mapTo(window.get(), cell->rect().center()));
  }
  void click(QWidget* w) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window.get(), w->rect().center()));
  }
  // The wait covers both outcomes of the button: the move to the next step and, on the last step,
  // the sheet's departure.
  void continueStep() {
    click(sheet->confirmButton());
    time.scheduler.advance(400);
  }
  void closeSheet() {
    click(sheet->closeButton());
    time.scheduler.advance(400);
  }
  std::vector<LoggedEvent> continues() { return events.named("user_info_continue", "click"); }
  // A missing key gives an invalid QVariant, which keeps "never written" apart from a stored empty
  // string.
  QVariant stored(const QString& key) {
    platform::UserDefaults& d = platform::UserDefaults::standard();
    return d.contains(key) ? d.object(key) : QVariant();
  }

  QTemporaryDir dir;
  platform::ScopedVirtualTime time;
  EventLogRecorder events;
  QPointer<UserProfilePopupController> sheet;
  int continuations = 0;
  bool sheetGoneAtContinuation = true;
};

TEST_F(QuestionnaireTest, TheStepsLogAndKeepTheAnswersAndTheJobRunsOnceTheSheetIsGone) {
  using Params = QList<QVariantMap>;
  struct Case {
    const char* name;
    std::function<void(QuestionnaireTest*)> act;
    Params logged;
    QVariant userAge;      // invalid: never written
    QVariant genderIndex;  // invalid: never written
  } cases[] = {
      {"continue three times, nothing chosen",
       [](QuestionnaireTest* t) {
         // Continuing without an answer is allowed. It logs an empty value at each step and stores
         // an empty age, but leaves the gender index unwritten.
         for (int i = 0; i < 3; ++i) t->continueStep();
       },
       {{{"fav_features", QStringList{}}}, {{"age", ""}}, {{"gender", ""}}},
       QString(""),
       {}},
      {"features 0, 3, 3, 6; 18-24; female",
       [](QuestionnaireTest* t) {
         // Feature 3 is tapped twice and so ends up off. That leaves 0 and 6, which are logged by
         // their raw values, favourite_features_swap_face and other.
         for (int i : {0, 3, 3, 6}) t->choose(t->sheet->aiTypeCollectionView(), i);
         t->continueStep();
         t->choose(t->sheet->ageCollectionView(), 1);
         t->continueStep();
         t->choose(t->sheet->genderCollectionView(), 1);
         t->continueStep();
       },
       {{{"fav_features", QStringList{"favourite_features_swap_face", "other"}}},
        {{"age", "18-24"}},
        {{"gender", "female"}}},
       QString("18-24"),
       1},
      {"male, then female, then close on the gender step",
       [](QuestionnaireTest* t) {
         t->continueStep();
         t->continueStep();
         t->choose(t->sheet->genderCollectionView(), 0);
         // The gender index is stored at the tap, before any continue. The second tap overwrites 0
         // with 1, and closing then keeps that 1 although no gender event is logged.
         EXPECT_EQ(t->stored(kGenderIndexKey), 0);
         t->choose(t->sheet->genderCollectionView(), 1);
         t->closeSheet();
       },
       {{{"fav_features", QStringList{}}}, {{"age", ""}}},
       QString(""),
       1},
      {"close on the age step",
       [](QuestionnaireTest* t) {
         t->continueStep();
         // Item 4 is 45-60. Unlike gender, age is stored only on continue, so closing here drops
         // the choice and the earlier value stays.
         t->choose(t->sheet->ageCollectionView(), 4);
         t->closeSheet();
       },
       {{{"fav_features", QStringList{}}}},
       QString("25-34"),  // as it was before
       {}},
      {"double continue on the last step",
       [](QuestionnaireTest* t) {
         t->continueStep();
         t->continueStep();
         t->click(t->sheet->confirmButton());
         // The second click comes before any time has passed. It must neither log the gender step
         // again nor run the job twice.
         t->click(t->sheet->confirmButton());
         t->time.scheduler.advance(400);
       },
       {{{"fav_features", QStringList{}}}, {{"age", ""}}, {{"gender", ""}}},
       QString(""),
       {}},
      {"continue, then close, on the last step",
       [](QuestionnaireTest* t) {
         t->continueStep();
         t->continueStep();
         t->click(t->sheet->confirmButton());
         // The continue has already logged the step and begun the way out, so the close adds no
         // second continuation.
         t->click(t->sheet->closeButton());
         t->time.scheduler.advance(400);
       },
       {{{"fav_features", QStringList{}}}, {{"age", ""}}, {{"gender", ""}}},
       QString(""),
       {}},
      {"close twice",
       [](QuestionnaireTest* t) {
         t->click(t->sheet->closeButton());
         // The second way out is called directly. Leaving at the first step logs and stores
         // nothing, yet the job still runs once.
         t->sheet->onDismiss();
         t->time.scheduler.advance(400);
       },
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A recorder for this case alone, so that events from earlier cases don't enter the counts.
    EventLogRecorder recorder;
    // The pointer difference is the case's index, so the cases use 0.json to 6.json and no stored
    // answer passes from one to the next.
    platform::UserDefaults::resetStandardForTesting(dir.filePath(QString("%1.json").arg(&c - cases)));
    // Only this case needs an older answer to preserve. The QString makes this a comparison of
    // text and not of pointers.
    if (QString(c.name) == "close on the age step") platform::UserDefaults::standard().set("userAge", "25-34");
    present();
    ASSERT_EQ(recorder.named("user_info_page", "show").size(), 1u);
    c.act(this);
    drainEvents();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(continuations, 1);
    EXPECT_TRUE(sheetGoneAtContinuation);

    const auto logged = recorder.named("user_info_continue", "click");
    // Must hold before the loop, which uses the index of the logged event to read the expected
    // ones.
    ASSERT_EQ(logged.size(), size_t(c.logged.size()));
    for (size_t i = 0; i < logged.size(); ++i) {
      const QVariantMap& want = c.logged[qsizetype(i)];
      ASSERT_EQ(logged[i].params.keys(), want.keys());
      if (want.contains("fav_features")) {  // in no particular order
        QStringList got = logged[i].params.value("fav_features").toStringList();
        QStringList expected = want.value("fav_features").toStringList();
        got.sort();
        expected.sort();
        EXPECT_EQ(got, expected);
      } else {
        EXPECT_EQ(logged[i].params, want);
      }
    }
    EXPECT_EQ(stored("userAge"), c.userAge);
    EXPECT_EQ(stored(kGenderIndexKey), c.genderIndex);
  }
}

TEST_F(QuestionnaireTest, TheSheetIs593HighOnAn852PointScreenAndAClickAboveItsPanelDoesNothing) {
  // The gap above the sheet is 259 at a height of 852 and grows in proportion. At 926 it is about
  // 281.5, which leaves a sheet about 644.5 high.
  EXPECT_DOUBLE_EQ(UserProfilePopupController::sheetHeight(852), 593);
  EXPECT_NEAR(UserProfilePopupController::sheetHeight(926), 926 - 926.0 / 852 * 259, 1e-9);
  present();
  EXPECT_EQ(sheet->containerView()->height(), 593);
  EXPECT_EQ(sheet->containerView()->mapTo(window.get(), QPoint(0, 0)), QPoint(0, 852 - 593));
  // The panel begins at y 259, so y 100 lies above it. In contrast to the size sheet, a click
  // there does not dismiss.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(200, 100));
  time.scheduler.advance(1000);
  drainEvents();
  ASSERT_FALSE(sheet.isNull());
  EXPECT_EQ(root->presentedViewController(), sheet.data());
  EXPECT_EQ(continuations, 0);
}

TEST_F(QuestionnaireTest, EachStepShowsItsQuestionItsOptionsAndItsPage) {
  present();
  const qreal w = UtilsStore::screenWidth();
  struct Step {
    const char* topic;
    const char* subtitle;
    platform::CollectionView* list;
    QStringList options;
    QSizeF itemSize;  // empty: each fits its text
  };
  // Filled in after present(), because the entries hold pointers to the lists of the sheet now on
  // screen.
  const Step steps[] = {
      {"favourite_features", "select_all_apply", sheet->aiTypeCollectionView(),
       {localized("favourite_features_swap_face"), localized("favourite_features_age_changer"),
        localized("favourite_features_baby_face"), localized("favourite_features_video_face"),
        localized("favourite_features_photo_dance"), localized("favourite_features_swap_gender"),
        localized("other")},
       {}},
      {"age_range", "select_content_provide_better_services", sheet->ageCollectionView(),
       {localized("under_18"), "18-24", "25-34", "35-44", "45-60", localized("over_60")},
       {(w - 50) / 2, 52}},
      {"gender", "select_content_provide_better_services", sheet->genderCollectionView(),
       {localized("male"), localized("female"), localized("nonBinary"), localized("perfer_not_to_say")},
       {w - 40, 52}},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    EXPECT_EQ(sheet->currentIndex(), i);
    EXPECT_TRUE(sheet->titleLabel()->text().contains(localized(s.topic).toHtmlEscaped()));
    EXPECT_EQ(sheet->subtitleLabel()->text(), localized(s.subtitle));
    // The steps lie side by side in one scroll view, a page being the width cut to a whole number.
    // At a width of 393 the third step begins at 786.
    EXPECT_EQ(sheet->scrollView()->contentOffset(), QPointF(std::trunc(w) * i, 0));
    // The bars fill up from the left: on the second step bars 0 and 1 have the selected colour and
    // bar 2 the normal one.
    for (int bar = 0; bar < 3; ++bar)
      EXPECT_EQ(sheet->indicatorView()->indicatorColor(bar),
                bar <= i ? sheet->indicatorView()->selectedColor() : sheet->indicatorView()->normalColor());
    s.list->layoutIfNeeded();
    ASSERT_EQ(s.list->numberOfItemsInSection(0), s.options.size());
    for (int item = 0; item < s.options.size(); ++item) {
      auto* cell = qobject_cast<TagCollectionViewCell*>(s.list->cellForItem({0, item}));
      ASSERT_NE(cell, nullptr) << item;
      EXPECT_EQ(cell->tagLabel()->text(), s.options[item]);
      // A step opens with nothing chosen, whatever was tapped on the step before.
      EXPECT_FALSE(cell->isChosen());
      if (!s.itemSize.isEmpty()) {
        // Frames in fractions of a point land on whole pixels.
        EXPECT_NEAR(cell->width(), s.itemSize.width(), 1) << item;
        EXPECT_EQ(cell->height(), s.itemSize.height()) << item;
      }
      // Being laid out is not enough: the middle of the cell must also lie inside what its parents
      // let show.
      EXPECT_TRUE(cell->visibleRegion().boundingRect().contains(cell->rect().center()));
    }
    if (i == 0) {
      // Features toggle one by one; chips keep to the width.
      choose(s.list, 2);
      choose(s.list, 5);
      choose(s.list, 2);
      QList<bool> chosen;
      for (int item = 0; item < 7; ++item)
        chosen << qobject_cast<TagCollectionViewCell*>(s.list->cellForItem({0, item}))->isChosen();
      // Item 2 was tapped twice and is off again, while item 5 stays on, untouched by the taps on
      // its neighbour.
      EXPECT_EQ(chosen, (QList<bool>{false, false, false, false, false, true, false}));
      for (platform::CollectionViewCell* cell : s.list->visibleCells())
        EXPECT_LE(cell->geometry().right(), s.list->width() - 20);
    } else {
      // One choice at a time.
      choose(s.list, 0);
      choose(s.list, 2);
      QList<bool> chosen;
      for (int item = 0; item < s.options.size(); ++item)
        chosen << qobject_cast<TagCollectionViewCell*>(s.list->cellForItem({0, item}))->isChosen();
      QList<bool> want(s.options.size(), false);
      // Choosing item 2 has cleared item 0, so a single true is left.
      want[2] = true;
      EXPECT_EQ(chosen, want);
    }
    // After the third step this dismisses the sheet, so the list pointers in steps are not used
    // beyond this point.
    continueStep();
  }
  drainEvents();
  EXPECT_TRUE(sheet.isNull());
  EXPECT_EQ(continuations, 1);
}

TEST(QuestionnaireFeatures, RawValuesAreTheCaseNamesInDeclarationOrder) {
  const QStringList names{"favourite_features_swap_face",   "favourite_features_age_changer",
                          "favourite_features_baby_face",   "favourite_features_video_face",
                          "favourite_features_photo_dance", "favourite_features_swap_gender",
                          "other"};
  ASSERT_EQ(UserProfilePopupController::allFeatures().size(), names.size());
  for (int i = 0; i < names.size(); ++i) {
    // The raw value serves both as the logged name and as the localization key of the title, so
    // changing one affects the event log and the text on screen. Turning it back into a feature
    // must give the same case.
    const auto f = UserProfilePopupController::allFeatures()[i];
    EXPECT_EQ(UserProfilePopupController::rawValue(f), names[i]);
    EXPECT_EQ(UserProfilePopupController::featureFromRawValue(names[i]), f);
    EXPECT_EQ(UserProfilePopupController::title(f), localized(names[i]));
  }
  // The lookup takes only the exact, whole name: "Other" differs in case, and "favourite_features"
  // and "swap_face" are just parts of valid names.
  for (const char* bad : {"", "Other", "favourite_features", "swap_face"})
    EXPECT_EQ(UserProfilePopupController::featureFromRawValue(bad), std::nullopt) << bad;
}

}  // namespace
