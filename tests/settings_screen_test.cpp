// The settings screen: its section headers, the profile card (gender and occupation), the
// rows and the footer.
#include <gtest/gtest.h>

#include <QLabel>

#include "Common/View/Theme.h"
#include "Module/Setting/view/SettingsHeaderReusableView.h"

TEST(SettingsHeaderTest, TitleSitsAboveTheBottomMarginAsPlainText) {
  SettingsHeaderReusableView header;
  header.resize(390, 71);
  header.show();
  QLabel* title = header.tvTitle();
  EXPECT_TRUE(title->text().isEmpty());
  // QLabel's default format guesses, and would render a title with tags in it as markup.
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  EXPECT_EQ(title->font().pixelSize(), 18);
  EXPECT_EQ(title->font().weight(), QFont::Bold);
  EXPECT_EQ(title->palette().color(QPalette::WindowText), Theme::textColor(0.5));
  EXPECT_EQ(title->x(), 25);
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge: it lies
  // at 51, 20 above the header's 71.
  EXPECT_EQ(title->geometry().bottom() + 1, 71 - 20);

  // A taller header keeps the title on its bottom margin.
  header.resize(390, 120);
  EXPECT_EQ(title->geometry().bottom() + 1, 120 - 20);

  title->setText(QStringLiteral("<b>12/01/2026</b>"));
  EXPECT_EQ(title->text(), QStringLiteral("<b>12/01/2026</b>"));
  // Headers are reused for other sections, so the old title must be gone before a new one is set.
  header.prepareForReuse();
  EXPECT_TRUE(title->text().isEmpty());
}

// ---- the screen -------------------------------------------------------------------------------

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include "BuildSettings.h"
#include "API/API.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Core/Localized.h"
#include "Core/UtilsText.h"
#include "Module/History/HistoryPhotosViewController.h"
#include "Module/Setting/FeedbackViewController.h"
#include "Module/Setting/Gender.h"
#include "Module/Setting/SettingViewController.h"
#include "Module/Setting/view/SelectGenderView.h"
#include "Module/Setting/view/SettingHeadCell.h"
#include "Module/Setting/view/SettingItemCell.h"
#include "Module/Setting/view/SettingsPrivacyReusableView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Haptics.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/URLOpener.h"
#include "platform/services/WebPages.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/PhoneFixture.h"
#include "support/ScopedShared.h"

namespace {

// Four people joined by three zero-width joiners: seven code points and eleven UTF-16 units, seen
// by the user as one character.
const QString kFamily = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
// Two regional indicator letters form one flag, which takes four UTF-16 units.
const QString kFlag = QString::fromUtf8("\U0001F1EB\U0001F1F7");
// A plain letter followed by a combining accent, so two units that are read as one character.
const QString kAccented = QString::fromUtf8("e\u0301");

class SettingsScreen : public PhoneFixture {
 public:
  using PhoneFixture::nav_;  // the cases' closing steps pop the screen themselves

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    PhoneFixture::SetUp();
    // Keyboard focus in Qt needs an active window. Without it the text field could not take the
    // key events and focus changes that the cases below depend on.
    QApplication::setActiveWindow(window_.get());
  }

  // Pushes without animation, lets pending events run and then forces a layout, so that the cells
  // exist when a case asks for them.
  SettingViewController* push() {
    auto* vc = new SettingViewController;
    nav_->pushViewController(vc, false);
    drainEvents();
    vc->collectionView()->layoutIfNeeded();
    return vc;
  }
  // Gives null when the cell has not been laid out or is of another class.
  SettingHeadCell* head(SettingViewController* vc) {
    return dynamic_cast<SettingHeadCell*>(vc->collectionView()->cellForItem({0, 0}));
  }
  static qint64 storedGenderIndex() { return platform::UserDefaults::standard().integerForKey(kGenderIndexKey); }
  static QString storedOccupation() { return platform::UserDefaults::standard().stringForKey("occupation"); }
};

// The picker is searched for from the window down, as it covers the whole window and not just the
// settings screen.
SelectGenderView* shownPicker(QWidget* window) { return window->findChild<SelectGenderView*>(); }

}  // namespace

TEST_F(SettingsScreen, OccupationHoldsTwentyUserPerceivedCharacters) {
  SettingViewController* vc = push();
  platform::TextField* field = head(vc)->etOccupation();
  ASSERT_NE(field, nullptr);
  field->becomeFirstResponder();

  QTest::keyClicks(field, QString(20, 'a'));
  EXPECT_EQ(field->text(), QString(20, 'a')) << "20 typed are taken";
  QTest::keyClicks(field, "b");
  EXPECT_EQ(field->text(), QString(20, 'a')) << "a 21st is refused";

  // The limit applies to the text as it would be after the edit: 20 - 5 + 6 = 21, so the paste is
  // refused whole. The selected letters stay, and no shortened part of the paste is taken.
  field->setSelection(0, 5);
  QGuiApplication::clipboard()->setText("123456");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), QString(20, 'a')) << "a paste that would pass 20 inserts nothing";
  field->setSelection(0, 5);
  QGuiApplication::clipboard()->setText("12345");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  // Here the sum is 20 - 5 + 5 = 20, which is still within the limit.
  EXPECT_EQ(field->text(), "12345" + QString(15, 'a')) << "a selection replaced to exactly 20 is taken";

  // A family, a flag and an accented letter count one each.
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, QString(17, 'x'));
  // The three sequences are pasted so that each reaches the field in one piece.
  QGuiApplication::clipboard()->setText(kFamily);
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  QGuiApplication::clipboard()->setText(kFlag);
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  QGuiApplication::clipboard()->setText(kAccented);
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  // By the user's count this is 17 + 3 = 20. QString::size() would say 17 + 11 + 4 + 2 = 34, so a
  // limit based on it would have refused the family, which alone brings the text to 28.
  const QString full = QString(17, 'x') + kFamily + kFlag + kAccented;
  EXPECT_EQ(field->text(), full);
  QTest::keyClicks(field, "y");
  EXPECT_EQ(field->text(), full);

  // A composition is not counted; its commit past 20 is refused and the composition ends.
  QInputMethodEvent composing("ni", {});
  // The field is full, yet the composition must still be accepted: its letters are provisional and
  // may shrink to fewer characters when committed.
  QApplication::sendEvent(field, &composing);
  EXPECT_EQ(field->text(), full);
  EXPECT_EQ(field->markedText(), "ni");
  // This event has an empty composition and carries the commit string, which is how an input
  // method finishes. The refusal must cover the text alone, or the field would be left with a
  // composition that has already ended.
  QInputMethodEvent committing;
  committing.setCommitString("你");
  QApplication::sendEvent(field, &committing);
  EXPECT_EQ(field->text(), full);
  EXPECT_TRUE(field->markedText().isEmpty());
}

TEST_F(SettingsScreen, OccupationIsStoredAtEachEndOfEditingAndLoggedOnce) {
  struct Case {
    const char* what;
    QString typed;
    // The action that ends the editing. It gets the fixture as well, since one case has to pop the
    // screen through the navigation controller.
    std::function<void(SettingsScreen*, SettingViewController*, platform::TextField*)> end;
    int logs;
  };
  const Case cases[] = {
      {"return", "Nurse", [](SettingsScreen*, SettingViewController*, platform::TextField* f) {
         QTest::keyClick(f, Qt::Key_Return);
       }, 1},
      {"cleared, then a click elsewhere", "", [](SettingsScreen*, SettingViewController* vc, platform::TextField*) {
         // The title is not an input, so a click on it must take the focus from the field. The
         // empty text then has to be stored and logged like any other value.
         QTest::mouseClick(vc->tvTitle(), Qt::LeftButton);
       }, 1},
      {"the screen closes", "Pilot", [](SettingsScreen* t, SettingViewController*, platform::TextField*) {
         t->nav_->popViewController(false);
       }, 1},
      {"another window", "Cook", [](SettingsScreen*, SettingViewController*, platform::TextField*) {
         // Losing the active window does not end the editing, hence no log entry and the old value
         // still stored. The other window is destroyed when this function returns.
         QWidget elsewhere;
         elsewhere.show();
         QApplication::setActiveWindow(&elsewhere);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A known old value in each round shows whether the new one was written, and tells an emptied
    // field from one that was never stored.
    platform::UserDefaults::standard().set("occupation", QStringLiteral("Old"));
    SettingViewController* vc = push();
    // Closing the screen can destroy the field, so a guarded pointer is held and tested again
    // further down.
    QPointer<platform::TextField> field = head(vc)->etOccupation();
    EXPECT_EQ(field->text(), "Old");
    field->becomeFirstResponder();
    field->selectAll();
    // The old text is removed by key, not by setText(), so the field sees an edit by the user. For
    // the empty case this is the whole edit, as typing "" sends nothing.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, c.typed);
    // Whatever opening the screen has logged is dropped, so the counts below cover the end of
    // editing alone.
    clearEvents();
    c.end(this, vc, field);
    drainEvents();
    const auto logged = events("settings_occupation", "input");
    ASSERT_EQ(logged.size(), c.logs);
    if (c.logs) {
      EXPECT_EQ(logged[0].params.value("occupation").toString(), c.typed);
      EXPECT_EQ(storedOccupation(), c.typed);
      EXPECT_FALSE(field && field->isVisible() && field->hasFocus());
    } else {
      EXPECT_EQ(storedOccupation(), "Old");
      // The phone window has to be active again before the editing can end in the ordinary way.
      QApplication::setActiveWindow(window_.get());
    }
    while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
    drainEvents();
    // Leaving after the switch stores what was typed, once.
    if (!c.logs) {
      // Events were last cleared before the window switch, so a count of one covers the switch and
      // the closing together.
      EXPECT_EQ(events("settings_occupation", "input").size(), 1);
      EXPECT_EQ(storedOccupation(), c.typed);
    }
  }
}

TEST_F(SettingsScreen, GenderLabelAndPickerFollowTheStoredValue) {
  const struct {
    qint64 stored;  // -1: nothing stored
    int highlighted;
    // An empty key stands for an empty label, which is why the first character is tested below
    // before the key is looked up.
    const char* key;
  } cases[] = {{-1, -1, ""}, {0, 0, "male"}, {1, 1, "female"}, {2, 2, "nonBinary"}, {3, 3, "perfer_not_to_say"},
               {4, -1, ""}, {7, -1, ""}, {-3, -1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Absence is tested by removing the key. Storing -1 would be another case, a value out of
    // range like -3.
    if (c.stored == -1)
      platform::UserDefaults::standard().remove(kGenderIndexKey);
    else
      platform::UserDefaults::standard().set(kGenderIndexKey, c.stored);
    SettingViewController* vc = push();
    SettingHeadCell* cell = head(vc);
    EXPECT_EQ(cell->tvGender()->text(), *c.key ? localized(c.key) : QString());
    QTest::mouseClick(cell->vGender(), Qt::LeftButton);
    SelectGenderView* picker = shownPicker(window_.get());
    ASSERT_NE(picker, nullptr);
    // With -1 expected, no index matches, so all four options must be plain. Stored values outside
    // 0 to 3 thus behave like no choice.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(picker->isHighlighted(i), i == c.highlighted) << i;
    QPointer<SelectGenderView> gone(picker);
    picker->hide();
    // The picker goes away some time after hide(). The next round must wait for that, or its
    // search in the window could find the old one.
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
    nav_->popViewController(false);
    drainEvents();
  }
}

TEST_F(SettingsScreen, ChoosingAGenderStoresLabelsAndLogsIt) {
  platform::UserDefaults::standard().remove(kGenderIndexKey);
  SettingViewController* vc = push();
  SettingHeadCell* cell = head(vc);
  QTest::mouseClick(cell->vGender(), Qt::LeftButton);
  // The picker deletes itself after closing, so a guarded pointer is used both to reach it and to
  // notice that it has gone.
  QPointer<SelectGenderView> picker = shownPicker(window_.get());
  ASSERT_NE(picker, nullptr);

  // The card: 34 in from each side, 2 below the anchor in window coordinates, 165 high.
  const QRect anchor(cell->vGender()->mapTo(window_.get(), QPoint(0, 0)), cell->vGender()->size());
  // The first 1 turns QRect::bottom() into the true lower edge, the 2 is the gap. The width is 390
  // - 2 * 34 = 322.
  EXPECT_EQ(picker->contentView()->geometry(), QRect(34, anchor.bottom() + 1 + 2, 390 - 68, 165));
  // The picker itself fills the window and just its card is small, which is how it receives the
  // taps that fall outside the card.
  EXPECT_EQ(picker->geometry(), QRect(0, 0, 390, 844));
  // Four equal options fill the card (165 does not divide by four: 41 or 42 each).
  int filled = 0;
  for (QWidget* option : picker->itemList()) {
    EXPECT_NEAR(option->height(), 165 / 4.0, 1);
    filled += option->height();
  }
  // The sum must be exact: heights rounded one by one to 41 would give 164 and leave a row of the
  // card uncovered.
  EXPECT_EQ(filled, 165);

  // A tap outside the card closes without a choice.
  QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));
  EXPECT_FALSE(platform::UserDefaults::standard().contains(kGenderIndexKey));
  EXPECT_TRUE(events("settings_gender", "input").isEmpty());

  // The second round picks the option that is already chosen. It is stored and logged again, and
  // the highlight must not double.
  for (int round = 0; round < 2; ++round) {
    QTest::mouseClick(cell->vGender(), Qt::LeftButton);
    picker = shownPicker(window_.get());
    ASSERT_NE(picker, nullptr);
    QTest::mouseClick(picker->itemList()[1], Qt::LeftButton);
    // The value is stored within the click, before the picker has finished closing, so it does not
    // depend on the closing animation.
    EXPECT_EQ(storedGenderIndex(), 1);
    EXPECT_EQ(cell->tvGender()->text(), localized("female"));
    int highlights = 0;
    for (int i = 0; i < 4; ++i) highlights += picker->isHighlighted(i);
    EXPECT_EQ(highlights, 1);
    ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));
    const auto logged = events("settings_gender", "input");
    // Events are not cleared between the rounds, so the count goes from 1 to 2.
    ASSERT_EQ(logged.size(), round + 1) << "choosing it again logs again";
    // The log carries the fixed English name, while the label shows the localised word.
    EXPECT_EQ(logged.last().params.value("gender").toString(), "female");
  }
  // A new choice clears the old highlight first.
  QTest::mouseClick(cell->vGender(), Qt::LeftButton);
  picker = shownPicker(window_.get());
  // The choice is made by a direct call, with the picker still open, so the highlights can be read
  // at once.
  picker->choose(3);
  EXPECT_FALSE(picker->isHighlighted(1));
  EXPECT_TRUE(picker->isHighlighted(3));
  EXPECT_EQ(storedGenderIndex(), 3);
  // Stored on disk, not only in memory.
  EXPECT_EQ(platform::UserDefaults(platform::UserDefaults::standard().filePath()).integerForKey(kGenderIndexKey), 3);
}

TEST_F(SettingsScreen, RowsOpenHistoryRatingSharingFeedbackAndThePolicyPages) {
  // For the length of this test the three shared services are replaced by fakes that record calls,
  // so no browser or share dialog opens.
  ScopedShared<platform::URLOpener, platform::FakeURLOpener> opener;
  ScopedShared<platform::ShareSheet, platform::FakeShareSheet> sheet;
  ScopedShared<platform::WebPages, platform::FakeWebPages> pages;
  // The haptics object is shared and keeps its calls, so it starts from zero for the count further
  // down.
  platform::Haptics::shared().clearCalls();
  SettingViewController* vc = push();
  platform::CollectionView* cv = vc->collectionView();

  // Section 0 holds the profile card, 1 the history row, 2 the three rows of dataList(). Section 3
  // has no items and exists for its header view, which serves as the foot of the screen.
  ASSERT_EQ(cv->numberOfSections(), 4);
  EXPECT_EQ(cv->numberOfItemsInSection(0), 1);
  EXPECT_EQ(cv->numberOfItemsInSection(1), 1);
  EXPECT_EQ(cv->numberOfItemsInSection(3), 0);
  ASSERT_EQ(vc->dataList().size(), 3);
  const QStringList names{localized("rate_us"), localized("share_app"), localized("feedback")};
  const QStringList images{"RateUs", "share", "Feedback"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(vc->dataList()[i].name, names[i]);
    EXPECT_EQ(vc->dataList()[i].image, images[i]);
  }
  auto* historyRow = dynamic_cast<SettingItemCell*>(cv->cellForItem({1, 0}));
  ASSERT_NE(historyRow, nullptr);
  EXPECT_EQ(historyRow->tvName()->text(), localized("history"));
  EXPECT_FALSE(historyRow->ivArrow()->isHidden());

  // History: logged, then pushed.
  cv->delegate()->didSelectItemAt(cv, {1, 0});
  EXPECT_EQ(events("settings_history", "click").size(), 1);
  ASSERT_NE(qobject_cast<HistoryPhotosViewController*>(nav_->topViewController()), nullptr);
  nav_->popViewController(false);
  drainEvents();

  // Rate: "yes" asks the opener for the store application's page; an opener that cannot
  // open it opens nothing.
  const QUrl store = SettingViewController::storeAppAddress();
  // The address is put together from the host of the store URL and the store identifier under the
  // store application's own scheme. A change to either build setting moves both this address and
  // the web form below.
  EXPECT_EQ(store.toString(), "itms-apps://" + QUrl(BuildSettings::kStoreUrl).host() + "/app/id" +
                                  QString::fromUtf8(BuildSettings::kStoreId));
  for (const bool can : {true, false}) {
    SCOPED_TRACE(can);
    opener.fake.clearCalls();
    opener.fake.setCanOpen(can);
    cv->delegate()->didSelectItemAt(cv, {2, 0});
    auto* alert = qobject_cast<platform::AlertController*>(nav_->presentedViewController());
    ASSERT_NE(alert, nullptr);
    // Index 1 is the "yes" action, so the order of the alert's actions matters here.
    alert->pressAction(1);
    // The alert is dismissed over several event rounds. The next pass would otherwise find this
    // alert still presented.
    ASSERT_TRUE(processEventsUntil([&] { return nav_->presentedViewController() == nullptr; }));
    drainEvents();
    EXPECT_EQ(opener.fake.calls(), can ? QStringList{"open " + store.toString()} : QStringList{});
  }
  // The system's opener can open it here: in the browser, over https.
  EXPECT_TRUE(platform::URLOpener().canOpen(store));
  EXPECT_EQ(platform::URLOpener::storeWebAddress(store).toString(),
            "https://" + QUrl(BuildSettings::kStoreUrl).host() + "/app/id" + QString::fromUtf8(BuildSettings::kStoreId));
  // The opener does not claim every address it could hand to a browser: a plain web address is
  // turned down.
  EXPECT_FALSE(platform::URLOpener().canOpen(QUrl("https://example.com/")));

  // Share: the store page and the share text, after a light haptic.
  cv->delegate()->didSelectItemAt(cv, {2, 1});
  ASSERT_EQ(sheet.fake.presentedItems().size(), 1);
  const auto& items = sheet.fake.presentedItems()[0];
  ASSERT_EQ(items.size(), 2);
  // The order of the items is fixed, address first and text second. std::get throws if an item
  // holds the other kind.
  EXPECT_EQ(std::get<QUrl>(items[0]), QUrl(BuildSettings::kStoreUrl));
  EXPECT_EQ(std::get<QString>(items[1]), localized("share_app_title"));
  // A count of one over the whole test so far means that the history and rating rows gave no
  // haptic.
  EXPECT_EQ(platform::Haptics::shared().calls().size(), 1);

  // Feedback.
  cv->delegate()->didSelectItemAt(cv, {2, 2});
  ASSERT_NE(qobject_cast<FeedbackViewController*>(nav_->topViewController()), nullptr);
  nav_->popViewController(false);
  drainEvents();

  // The foot: terms, privacy, version.
  cv->layoutIfNeeded();
  // The foot lies below the last row, so the list is scrolled down and laid out again before its
  // view is asked for.
  cv->scrollToItem({2, 2}, platform::CollectionView::ScrollBottom, false);
  cv->layoutIfNeeded();
  auto* foot = dynamic_cast<SettingsPrivacyReusableView*>(
      cv->supplementaryView(platform::kElementKindSectionHeader, {3, 0}));
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(foot->versionButton()->title(), appVersionText());
  EXPECT_TRUE(appVersionText().startsWith("v"));
  foot->termsButton()->click();
  foot->privacyButton()->click();
  // The fake keeps the calls in order, so this also shows that each button opens its own page.
  EXPECT_EQ(pages.fake.calls(), QStringList({"open " + API(API::service).rawValue(), "open " + API(API::privacy).rawValue()}));

  // Without a navigation controller the history row still logs, and nothing is pushed.
  SettingViewController loose;
  // Asking for the view makes the screen build it, since no navigation controller is there to do
  // so.
  loose.view();
  clearEvents();
  loose.didSelectItemAt(loose.collectionView(), {1, 0});
  // The feedback row has nowhere to push to either, and must return without touching a null
  // controller.
  loose.didSelectItemAt(loose.collectionView(), {2, 2});
  EXPECT_EQ(events("settings_history", "click").size(), 1);
}
