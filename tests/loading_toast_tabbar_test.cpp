// The shared views of a running job and of the main screen: the loading overlay and its
// 8-second text, the toast's stay and fade, and the tab bar's selection, all on virtual
// time.
#include <gtest/gtest.h>

#include <functional>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "Common/View/IndexTabBarView.h"
#include "Common/View/LoadingView.h"
#include "Common/View/TabBarItemButton.h"
#include "Common/View/Theme.h"
#include "Common/View/ToastView.h"
#include "Core/Localized.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "support/ConsoleCapture.h"
#include "support/RootWindowTest.h"

using platform::ScopedVirtualTime;

namespace {

class LoadingViewTest : public RootWindowTest {
 protected:
  QList<LoadingView*> overlaysOnWindow() const {
    // Limited to direct children, because a shown overlay is attached to the window itself. One
    // nested in some other view would not count as being up.
    return window->findChildren<LoadingView*>(QString(), Qt::FindDirectChildrenOnly);
  }
  ScopedVirtualTime time;
};

TEST_F(LoadingViewTest, TextTurnsToWaitAfterEightSecondsAndKeepsItAcrossShows) {
  LoadingView overlay;
  EXPECT_FALSE(overlay.isShowing());
  overlay.showLoading();
  EXPECT_TRUE(overlay.isShowing());
  EXPECT_EQ(overlay.parentWidget(), window.get());
  EXPECT_EQ(overlay.geometry(), window->rect());
  EXPECT_TRUE(overlay.isVisible());
  EXPECT_EQ(overlay.label()->text(), localized("loading"));
  EXPECT_TRUE(overlay.animationView()->isAnimating());
  // A picture missing from the assets would come back as a null image, which compares equal to an
  // empty QImage, so the next check catches a gap among the 73 frames.
  EXPECT_EQ(overlay.animationView()->animationImages().size(), 73);
  EXPECT_FALSE(overlay.animationView()->animationImages().contains(QImage()));

  // The text must hold at 7900 ms and have changed at exactly 8000, so the delay is eight seconds
  // and not merely about that.
  time.scheduler.advance(7900);
  EXPECT_EQ(overlay.label()->text(), localized("loading"));
  time.scheduler.advance(100);
  EXPECT_EQ(overlay.label()->text(), localized("wait_a_moment"));
  EXPECT_FALSE(overlay.hasPendingTimer());
  EXPECT_FALSE(overlay.closeButton()->isVisible());  // the timer changes nothing else
  EXPECT_TRUE(overlay.animationView()->isAnimating());

  overlay.hideLoading();
  EXPECT_FALSE(overlay.isShowing());
  EXPECT_TRUE(overlaysOnWindow().isEmpty());
  overlay.show();
  EXPECT_EQ(overlay.label()->text(), localized("wait_a_moment"));  // only set when made
  overlay.hide();
}

// Hiding cancels the text timer: five seconds up and ten hidden would otherwise pass the eight.
// The second show counts from zero again, so the text still holds at 7999 ms; had the first five
// seconds counted, it would have changed after three.
TEST_F(LoadingViewTest, AShortShowKeepsLoadingAndAShowAgainRestartsTheTimer) {
  LoadingView overlay;
  overlay.show();
  time.scheduler.advance(5000);
  overlay.hide();
  EXPECT_FALSE(overlay.hasPendingTimer());
  time.scheduler.advance(10000);
  EXPECT_EQ(overlay.label()->text(), localized("loading"));
  overlay.show();
  time.scheduler.advance(7999);
  EXPECT_EQ(overlay.label()->text(), localized("loading"));
  overlay.hide();
  overlay.hide();  // not shown: nothing happens
  EXPECT_FALSE(overlay.isShowing());
}

TEST_F(LoadingViewTest, ShowTwiceLeavesOneOverlayWithOneTimerRestarted) {
  // Timers are compared with this starting count, so others already running on the scheduler do
  // not matter.
  const int timersBefore = time.scheduler.activeTimerCount();
  LoadingView overlay;
  overlay.show();
  time.scheduler.advance(5000);
  overlay.show();
  EXPECT_EQ(overlaysOnWindow().size(), 1);
  EXPECT_EQ(time.scheduler.activeTimerCount(), timersBefore + 2);  // one text timer beside the animation's
  time.scheduler.advance(5000);  // 10 s after the first show, 5 s after the second
  EXPECT_EQ(overlay.label()->text(), localized("loading"));
  // Eight seconds after the second show. The first show's timer would have fired three seconds
  // after the second, inside the advance before, so the text checked there proves that it was
  // replaced.
  time.scheduler.advance(3000);
  EXPECT_EQ(overlay.label()->text(), localized("wait_a_moment"));
  overlay.hide();
}

// Screens make their overlay long before a job, and keep it hidden between jobs.
TEST_F(LoadingViewTest, OnlyAShownOverlayAnimates) {
  const int timersBefore = time.scheduler.activeTimerCount();
  LoadingView overlay;
  EXPECT_FALSE(overlay.animationView()->isAnimating());
  EXPECT_EQ(time.scheduler.activeTimerCount(), timersBefore);
  overlay.show();
  EXPECT_TRUE(overlay.animationView()->isAnimating());
  time.scheduler.advance(1500);  // half a loop
  EXPECT_GT(overlay.animationView()->currentFrameIndex(), 0);
  overlay.hide();
  EXPECT_FALSE(overlay.animationView()->isAnimating());
  // A hidden overlay must cost no timer at all, since a screen may keep one for its whole life.
  EXPECT_EQ(time.scheduler.activeTimerCount(), timersBefore);
  overlay.show();  // from its first frame again
  EXPECT_EQ(overlay.animationView()->currentFrameIndex(), 0);
  overlay.hide();
}

// The way out: without a handler there is none to offer; with one, the close button shows
// and each way of going back reaches the handler, through the keyboard focus the overlay
// took from the field beneath. The overlay itself stays until the handler takes it down.
TEST_F(LoadingViewTest, WithACloseHandlerEveryWayBackCallsIt) {
  LoadingView bare;
  // With no handler the close button stays hidden, so the user is not offered a way back that
  // would do nothing.
  bare.show();
  EXPECT_FALSE(bare.closeButton()->isVisible());
  bare.hide();

  // The field stands for a form beneath the overlay. It holds the keyboard focus first, so the
  // overlay has to take it, and any key that slipped through would leave text in the field.
  auto* field = new QLineEdit(window.get());
  field->show();
  field->setFocus();
  LoadingView overlay;
  int closes = 0;
  overlay.closeHandler = [&] { ++closes; };
  const struct {
    const char* way;
    std::function<void(QWidget*)> press;
  } ways[] = {
      {"close button", [&](QWidget*) { overlay.closeButton()->click(); }},
      {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"Back key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Back); }},
      {"Alt+Left", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
      {"mouse back button", [](QWidget* w) { QTest::mouseClick(w, Qt::BackButton); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    closes = 0;
    overlay.show();
    EXPECT_TRUE(overlay.closeButton()->isVisible());
    // The keys below go to the window's focused widget, as real ones would, so the ways back work
    // just as long as the overlay itself holds the focus.
    ASSERT_EQ(window->focusWidget(), &overlay);
    w.press(window->focusWidget());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(overlay.isShowing());
    QTest::keyClick(window->focusWidget(), Qt::Key_A);  // no other key goes back
    QTest::mouseClick(window->focusWidget(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    overlay.hide();
    EXPECT_NE(window->focusWidget(), field);  // nor does the keyboard fall to the field beneath
  }
  EXPECT_TRUE(field->text().isEmpty());
}

// Showing moves the overlay from its owner to the window, so it outlives the owner until its
// deferred deletion. In that gap a close must not run the handler, which may refer to things that
// went with the owner.
TEST_F(LoadingViewTest, AnOverlayWhoseOwnerHasGoneCallsNoHandler) {
  auto owner = std::make_unique<QWidget>();
  QPointer<LoadingView> overlay = new LoadingView(owner.get());
  int closes = 0;
  overlay->closeHandler = [&] { ++closes; };
  overlay->show();
  owner.reset();
  ASSERT_TRUE(overlay);  // until its deferred deletion
  overlay->onClose();
  EXPECT_EQ(closes, 0);
}

TEST_F(LoadingViewTest, AnOverlayWhoseOwnerGoesWhileUpLeavesTheWindow) {
  auto owner = std::make_unique<QWidget>();
  QPointer<LoadingView> overlay = new LoadingView(owner.get());
  overlay->show();
  EXPECT_EQ(overlay->parentWidget(), window.get());
  owner.reset();
  // The window is the parent now, so destroying the owner does not delete the overlay as a child.
  // It goes through a deferred deletion, which runs when events are drained.
  drainEvents();
  EXPECT_FALSE(overlay);
  EXPECT_TRUE(overlaysOnWindow().isEmpty());
}

// From 42 up the radius is 21, half of 42, so a one-line bubble of that height has round ends and
// a taller one keeps the same corners. At 41.9 the small radius of 10 still applies.
TEST(ToastViewTest, CornersFollowTheBubbleHeight) {
  const struct {
    qreal height;
    qreal radius;
  } cases[] = {{40, 10}, {41.9, 10}, {42, 21}, {44, 21}, {120, 21}};
  for (const auto& c : cases) EXPECT_EQ(ToastView::cornerRadius(c.height), c.radius) << c.height;
}

TEST(ToastViewTest, StaysFullyVisibleForItsDurationThenFadesOutInAThirdOfASecond) {
  ScopedVirtualTime time;
  QWidget container;
  container.resize(390, 844);
  QPointer<ToastView> toast = ToastView::show("Thanks for your feedback!", &container, 2);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->parentWidget(), &container);
  EXPECT_EQ(toast->geometry().center(), container.rect().center());
  EXPECT_GE(toast->x(), 45);
  // Plain text keeps a message with angle brackets or tags from being read as rich text.
  EXPECT_EQ(toast->messageLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(toast->height(), toast->messageLabel()->height() + 36);

  time.scheduler.advance(2000);
  EXPECT_EQ(toast->opacity(), 1);
  time.scheduler.advance(150);
  ASSERT_TRUE(toast);
  EXPECT_GT(toast->opacity(), 0);
  EXPECT_LT(toast->opacity(), 0.5);  // easing out: most of the fade is early
  // The two halves make 300 ms of fading. The toast then deletes itself later, through the event
  // loop, which is why the drain comes before the check.
  time.scheduler.advance(150);
  drainEvents();
  EXPECT_FALSE(toast);
}

TEST(ToastViewTest, ALongMessageWrapsInsideTheBubble) {
  ScopedVirtualTime time;
  QWidget container;
  container.resize(390, 844);
  ToastView* toast = ToastView::show(QString("a very long feedback message ").repeated(6), &container, 2);
  EXPECT_GE(toast->x(), 45);
  // The container is 390 wide and the bubble keeps 45 free on each side, so it may reach from 45
  // to 345.
  EXPECT_LE(toast->geometry().right(), 390 - 45);
  // More than two lines of text proves that the label wrapped, and that the message was not cut to
  // one line.
  EXPECT_GT(toast->messageLabel()->height(), 2 * QFontMetrics(toast->messageLabel()->font()).height());
  EXPECT_EQ(ToastView::cornerRadius(toast->height()), 21);
}

// ---- tab bar -----------------------------------------------------------------------------

TEST(TabBarTest, TapsReportTheirTagAndChatLeavesTheSelection) {
  IndexTabBarView bar;
  bar.resize(bar.sizeHint());
  QList<int> reported;
  bar.clickTabHandler = [&](int tag) { reported << tag; };
  // Lists the items as home, custom, vorlix, chart, so one comparison also shows that the others
  // were deselected.
  const auto selection = [&] {
    return QList<bool>{bar.homeItem()->isSelected(), bar.customItem()->isSelected(), bar.vorlixItem()->isSelected(),
                       bar.chartItem()->isSelected()};
  };
  EXPECT_EQ(selection(), QList<bool>({true, false, false, false}));

  bar.show();
  QTest::mouseClick(bar.customItem(), Qt::LeftButton);
  EXPECT_EQ(selection(), QList<bool>({false, true, false, false}));
  // The chart item reports its tag, 3, but the selection stays on the item chosen before.
  QTest::mouseClick(bar.chartItem(), Qt::LeftButton);
  EXPECT_EQ(selection(), QList<bool>({false, true, false, false}));
  QTest::mouseClick(bar.customItem(), Qt::LeftButton);  // again: reported, still selected
  EXPECT_EQ(selection(), QList<bool>({false, true, false, false}));
  QTest::mouseClick(bar.vorlixItem(), Qt::LeftButton);
  EXPECT_EQ(selection(), QList<bool>({false, false, true, false}));
  EXPECT_EQ(reported, QList<int>({1, 3, 1, 2}));
}

TEST(TabBarTest, ItemsLookSelectedOrNotAndTheBarIsAsWideAsTheScreen) {
  platform::DeviceProfile profile;
  profile.pointSize = {375, 667};
  profile.safeArea = {0, 20, 0, 0};
  platform::DeviceProfile::setCurrentForTesting(profile);
  IndexTabBarView bar;
  // The height is 69 plus the bottom inset: 69 with none, and 69 + 34 = 103 with the second
  // profile. The top inset changes from 20 to 47 as well and has no effect. The same bar gives
  // both sizes, so its hint follows the current profile.
  EXPECT_EQ(bar.sizeHint(), QSize(375, 69));
  profile.safeArea = {0, 47, 0, 34};
  platform::DeviceProfile::setCurrentForTesting(profile);
  EXPECT_EQ(bar.sizeHint().height(), 103);
  // The profile is shared by the whole process, so it is put back before later tests can see it.
  platform::DeviceProfile::resetForTesting();

  TabBarItemButton* home = bar.homeItem();
  EXPECT_EQ(home->titleLabel()->gradientColors(), Theme::themeGradient());
  // Equal cache keys mean that the view shows the very image the item holds, a stronger check than
  // equal pixels.
  EXPECT_EQ(home->imageView()->image().cacheKey(), home->selectedImage().cacheKey());
  EXPECT_EQ(home->text(), localized("home"));
  TabBarItemButton* custom = bar.customItem();
  EXPECT_EQ(custom->titleLabel()->gradientColors(), QList<QColor>({Theme::textColor(0.5), Theme::textColor(0.5)}));
  EXPECT_EQ(custom->imageView()->image().cacheKey(), custom->image().cacheKey());
  EXPECT_FALSE(custom->image().isNull());
  // The chart item is never left selected, so it has no second picture.
  EXPECT_TRUE(bar.chartItem()->selectedImage().isNull());
  EXPECT_EQ(bar.chartItem()->tag(), 3);
  EXPECT_EQ(home->titleLabel()->font().weight(), QFont::Bold);
}

}  // namespace
