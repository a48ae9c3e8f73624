// The option sheets between a user's confirm and a job: the output-size sheet (what each
// way out hands on, and when), and the profile questionnaire.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "Common/Extension/RoundedView.h"
#include "Core/UtilsStore.h"
#include "Module/Alert/SelectSizeAlert.h"
#include "QN/QNMediationMgr.h"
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
    sheet = SelectSizeAlert::showOnKeyWindow([this](SizeType size) {
      continued.append(size);
      sheetGoneAtContinue = !sheet || !sheet->isVisible();
      interstitialsAtContinue = sizeClickCalls();
    });
    ASSERT_NE(sheet, nullptr);
    time.scheduler.advance(SelectSizeAlert::kAnimationMs + 20);
  }

  // Interstitial calls for the scene "size_click": each asks for the placement twice.
  int sizeClickCalls() {
    int requests = 0;
    for (const auto& e : events.named("mediation", "trigger"))
      if (e.params.value("message") == "dont support request scene:size_click") ++requests;
    return requests / 2;
  }

  QList<SizeType> highlighted() {
    QList<SizeType> out;
    for (int i = 0; i < sheet->sizeViewArray().size(); ++i)
      if (sheet->sizeViewArray()[i]->isHighlighted()) out << SizeType(i);
    return out;
  }

  void click(QWidget* w, QPoint at = {}) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
  }

  QPointer<SelectSizeAlert> sheet;
  QList<SizeType> continued;
  bool sheetGoneAtContinue = false;
  int interstitialsAtContinue = -1;
};

TEST_F(SizeSheetTest, TheSheetRisesOverTheWindowFromBelowTheScreen) {
  auto* fresh = new SelectSizeAlert(window.get());
  const int h = int(UtilsStore::screenHeight());
  EXPECT_EQ(fresh->geometry(), QRect(0, 0, int(UtilsStore::screenWidth()), h));
  EXPECT_EQ(fresh->contentView()->geometry(), QRect(0, h, int(UtilsStore::screenWidth()), 367));
  EXPECT_EQ(fresh->selectIndex(), SizeType::size_1_1);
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
    QList<int> taps;
    SizeType expected;
  } cases[] = {{"untouched", {}, SizeType::size_1_1},
               {"9:16 then 3:4", {3, 1}, SizeType::size_3_4},
               {"the selected one again", {2, 2}, SizeType::size_4_5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    continued.clear();
    showSheet();
    for (int i : c.taps) click(sheet->sizeViewArray()[i]);
    EXPECT_EQ(highlighted(), QList<SizeType>{c.expected});
    const int before = sizeClickCalls();
    click(sheet->btContinue());
    EXPECT_EQ(sizeClickCalls(), before + 1);  // at the tap, while the sheet slides out
    time.scheduler.advance(SelectSizeAlert::kAnimationMs - 20);
    EXPECT_TRUE(continued.isEmpty());
    time.scheduler.advance(40);
    EXPECT_EQ(continued, QList<SizeType>{c.expected});
    EXPECT_TRUE(sheetGoneAtContinue);
    EXPECT_EQ(interstitialsAtContinue, before + 1);
    drainEvents();
    EXPECT_TRUE(sheet.isNull());
  }
}

TEST_F(SizeSheetTest, ClosingNeverContinuesAndTheFirstWayOutWins) {
  struct Case {
    const char* name;
    std::function<void(SizeSheetTest*)> act;
    int continues;
  } cases[] = {
      {"close button", [](SizeSheetTest* t) { t->click(t->sheet->btClose()); }, 0},
      {"backdrop", [](SizeSheetTest* t) { t->click(t->sheet, {100, 100}); }, 0},
      {"bare part of the panel",
       [](SizeSheetTest* t) {
         QWidget* panel = t->sheet->contentView();
         t->click(panel, {panel->width() - 5, panel->height() / 2});
       },
       0},
      {"double continue",
       [](SizeSheetTest* t) {
         t->click(t->sheet->btContinue());
         t->click(t->sheet->btContinue());
       },
       1},
      {"close, then continue",
       [](SizeSheetTest* t) {
         t->click(t->sheet->btClose());
         t->click(t->sheet->btContinue());
       },
       0},
      {"continue, then backdrop",
       [](SizeSheetTest* t) {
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
  time.scheduler.advance(1000);
  EXPECT_FALSE(sheet->isDismissing());
  EXPECT_EQ(highlighted(), QList<SizeType>{SizeType::size_9_16});
  EXPECT_EQ(sizeClickCalls(), 0);
}

}  // namespace
