// The result screen's rating bar and comment card: the group's selection and what the
// delegate hears, and every way the card closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "Module/Custom/PhotoFeedbackBar.h"
#include "Module/Custom/PhotoFeedbackPopupView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "support/RootWindowTest.h"

namespace {

// Writes down each call with the selection the bar shows at that moment.
struct Heard : PhotoFeedbackBarDelegate {
  // Must be set before the first tap: note() follows this pointer without a check.
  PhotoFeedbackBar* bar = nullptr;
  QStringList calls;
  // Reads the buttons from inside the delegate's call, so each entry shows whether the bar had
  // changed its selection before calling. Tapping favourite twice has to give "onFavorite
  // [favourite]" and then "onFavorite []"; a bar that called first would give them the other way
  // round. Two buttons left on would show as "unlike,like" and match no expected entry.
  void note(const char* call) {
    QStringList selected;
    if (bar->unlikeButton()->isSelected()) selected << "unlike";
    if (bar->likeButton()->isSelected()) selected << "like";
    if (bar->favButton()->isSelected()) selected << "favourite";
    calls << QStringLiteral("%1 [%2]").arg(QLatin1String(call), selected.join(','));
  }
  void onUnlike() override { note("onUnlike"); }
  void onLike() override { note("onLike"); }
  void onFavorite() override { note("onFavorite"); }
};

TEST(PhotoFeedbackBarTest, AtMostOneIsSelectedAndTheDelegateReadsTheNewSelection) {
  struct Case {
    const char* name;
    QList<int> taps;  // tags
    QStringList calls;
  } cases[] = {
      {"like, favourite, favourite",
       {1, 2, 2},
       {"onLike [like]", "onFavorite [favourite]", "onFavorite []"}},
      {"dislike twice", {0, 0}, {"onUnlike [unlike]", "onUnlike []"}},
      {"dislike, like", {0, 1}, {"onUnlike [unlike]", "onLike [like]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhotoFeedbackBar bar;
    // Declared after the bar and so destroyed before it: the bar outlives its delegate in each
    // case.
    Heard heard;
    heard.bar = &bar;
    bar.setDelegate(&heard);
    // The order gives the tags in the table their meaning: 0 is dislike, 1 is like, 2 is
    // favourite.
    platform::Button* buttons[] = {bar.unlikeButton(), bar.likeButton(), bar.favButton()};
    for (int tag : c.taps) QTest::mouseClick(buttons[tag], Qt::LeftButton);
    EXPECT_EQ(heard.calls, c.calls);
  }
}

TEST(PhotoFeedbackBarTest, TapsAfterTheDelegateIsGoneOnlyChangeTheButtons) {
  PhotoFeedbackBar bar;
  {
    // The inner block ends the delegate's life while the bar lives on, so the tap below meets a
    // delegate that was set and has since gone.
    Heard heard;
    heard.bar = &bar;
    bar.setDelegate(&heard);
  }
  QTest::mouseClick(bar.likeButton(), Qt::LeftButton);
  EXPECT_TRUE(bar.likeButton()->isSelected());
}

class FeedbackCardTest : public RootWindowTest {
 protected:
  void SetUp() override {
    RootWindowTest::SetUp();
    QWidget* screen = root->view();
    // The callback appends, so the list shows how often the card handed something on as well as
    // what it was.
    card = PhotoFeedbackPopupView::showIn(screen, [this](const QString& text) { handed << text; });
    ASSERT_NE(card, nullptr);
    time.scheduler.advance(PhotoFeedbackPopupView::kAnimationMs + 20);
    ASSERT_TRUE(card->bgView()->isVisible());
  }
  // Virtual time carries the closing animation past its end; the events drained afterwards let a
  // posted deletion happen, so the QPointer of a closed card reads null.
  void closeOut() {
    time.scheduler.advance(PhotoFeedbackPopupView::kAnimationMs + 20);
    drainEvents();
  }
  void focusBox() {
    // A widget has the focus only in the active window, so the window is activated first.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    card->textView()->setFocus();
    ASSERT_TRUE(card->textView()->hasFocus());
  }

  platform::ScopedVirtualTime time;
  QPointer<PhotoFeedbackPopupView> card;
  QStringList handed;
};

// Virtual time stands still between the two taps, so the second one meets a card that is closing
// but still there. A list holding one empty string is not an empty list: closing without a comment
// still calls back, once.
TEST_F(FeedbackCardTest, ATapOnTheDimAreaWithNothingWrittenHandsOnTheEmptyTextOnce) {
  EXPECT_EQ(card->geometry(), root->view()->rect());
  QTest::mouseClick(card, Qt::LeftButton, {}, {5, 5});
  QTest::mouseClick(card, Qt::LeftButton, {}, {5, 5});  // during the fade
  EXPECT_EQ(handed, QStringList{""});
  closeOut();
  EXPECT_TRUE(card.isNull());
  EXPECT_EQ(handed, QStringList{""});
}

TEST_F(FeedbackCardTest, ATapOnThePanelOnlyEndsEditing) {
  focusBox();
  QTest::mouseClick(card->titleLabel(), Qt::LeftButton);
  EXPECT_FALSE(card->textView()->hasFocus());
  // Gives a dismissal time to finish, had the tap started one; the checks below would then find
  // the card gone.
  closeOut();
  ASSERT_FALSE(card.isNull());
  EXPECT_FALSE(card->isDismissing());
  EXPECT_TRUE(handed.isEmpty());
}

TEST_F(FeedbackCardTest, SubmitHandsOnTheWholeCommentOnce) {
  // Any length, separators of the event log and all.
  const QString comment = QString(20000, QLatin1Char('x')) + QStringLiteral("--*--\n\"end\"");
  card->textView()->setPlainText(comment);
  QTest::mouseClick(card->submiButton(), Qt::LeftButton);
  QTest::mouseClick(card->submiButton(), Qt::LeftButton);
  // Called directly, past the button, so the guard against a second hand-over has to hold in the
  // card and not just in the button.
  card->onSubmit();
  EXPECT_EQ(handed, QStringList{comment});
  closeOut();
  EXPECT_TRUE(card.isNull());
  EXPECT_EQ(handed.size(), 1);
}

TEST_F(FeedbackCardTest, ThePlaceholderHidesWhileEditingAndReturnsOnlyWhenTheBoxIsEmpty) {
  EXPECT_TRUE(card->placeholderLabel()->isVisible());
  focusBox();
  EXPECT_FALSE(card->placeholderLabel()->isVisible());
  card->textView()->clearFocus();
  EXPECT_TRUE(card->placeholderLabel()->isVisible());

  focusBox();
  // The second half differs only in the text: losing the focus brings the placeholder back over an
  // empty box, not over "ok".
  QTest::keyClicks(card->textView(), "ok");
  card->textView()->clearFocus();
  EXPECT_FALSE(card->placeholderLabel()->isVisible());
  EXPECT_EQ(card->textView()->toPlainText(), "ok");
}

TEST_F(FeedbackCardTest, ThePanelRestsAboveTheKeyboardAndReturnsWhenItGoes) {
  const int centred = card->bgView()->y();
  const QRectF keyboard(0, card->height() - 300, card->width(), 300);
  platform::NotificationCenter::defaultCenter().post(platform::Notifications::kKeyboardWillShow, nullptr,
                                                     {{platform::Notifications::kKeyboardFrameEndUserInfoKey, keyboard}});
  // Checked before time moves: the card has noted its resting place, to which it goes back when
  // the keyboard hides.
  EXPECT_EQ(card->originY(), centred);
  time.scheduler.advance(PhotoFeedbackPopupView::kAnimationMs + 20);
  // The panel's bottom edge ends 10 above the keyboard. In a card 800 high with a panel of 300,
  // its top would be at 800 - 300 - 300 - 10 = 190.
  EXPECT_EQ(card->bgView()->y(), card->height() - 300 - card->bgView()->height() - 10);
  platform::NotificationCenter::defaultCenter().post(platform::Notifications::kKeyboardWillHide);
  time.scheduler.advance(PhotoFeedbackPopupView::kAnimationMs + 20);
  EXPECT_EQ(card->bgView()->y(), centred);

  // A gone card hears nothing more.
  QTest::mouseClick(card, Qt::LeftButton, {}, {5, 5});
  closeOut();
  ASSERT_TRUE(card.isNull());
  platform::NotificationCenter::defaultCenter().post(platform::Notifications::kKeyboardWillShow, nullptr,
                                                     {{platform::Notifications::kKeyboardFrameEndUserInfoKey, keyboard}});
  // The post above must reach no deleted card, and the count shows that no registration was left
  // behind.
  EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(platform::Notifications::kKeyboardWillShow), 0);
}

}  // namespace
