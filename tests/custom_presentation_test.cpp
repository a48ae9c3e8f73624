// The bottom sheet: a screen presented in the custom style through its transitioning
// delegate slides up over a dimmed backdrop and back down, on virtual time; and the block
// animations the slide is made of.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <optional>
#include <string>
#include <vector>

#include "Common/Extension/CustomPresentAnimationController.h"
#include "Common/Extension/CustomPresentationController.h"
#include "Common/Extension/TransitioningDelegate.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "support/QtPrinters.h"
#include "support/RootWindowTest.h"

using namespace platform;

namespace {

// A screen whose view paints nothing of its own and counts the presses that reach it.
class SheetScreen : public ViewController {
  Q_OBJECT
 public:
  // Raised by Counter when a press arrives at the view, before the view handles it.
  int presses = 0;

 protected:
  // A plain QWidget fills no background as a child, so what lies beneath stays visible. The filter
  // goes on here because this is where the view comes into being.
  void loadView() override {
    auto* v = new QWidget;
    v->installEventFilter(&counter_);
    setView(v);
  }

 private:
  // A separate object because an event filter has to be a QObject. It is a member of its owner, so
  // the pointer back stays valid, and Qt drops the filter when the object is destroyed, even if
  // the view lives longer.
  struct Counter : QObject {
    SheetScreen* owner;
    explicit Counter(SheetScreen* o) : owner(o) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++owner->presses;
      // Returning false passes the event on, so counting does not change what the view does with
      // it.
      return false;
    }
  } counter_{this};
};

// The delegate of the sheet, except that its dismissals are called off at their end.
class CancellingDelegate : public TransitioningDelegate {
 public:
  // Plays a dismissal that moves nothing and then reports failure, which is how a transition tells
  // the platform that it was cancelled.
  struct Cancelling : AnimatedTransitioning {
    double transitionDuration(const TransitionContext&) const override { return 0.3; }
    void animateTransition(const std::shared_ptr<TransitionContext>& ctx) override {
      // The empty block still takes its 0.3 s. The context is captured as a shared pointer, so it
      // stays alive until the completion has run.
      ViewAnimation::animate(0.3, [] {}, [ctx](bool) { ctx->completeTransition(false); });
    }
  };
  // Only the dismissal is replaced; presenting still uses the animation of TransitioningDelegate.
  std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController*) override {
    return std::make_shared<Cancelling>();
  }
};

// The tests work in a window of 390 by 844, the numbers found in the frames below. Slides advance
// only when a test moves the scheduler, so positions can be checked to the millisecond.
class SheetTest : public RootWindowTest {
 protected:
  void SetUp() override {
    RootWindowTest::SetUp();
    // Taps are sent to the native window, which has to be on screen before it can receive them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // The sheet does not own the delegate, so the caller must keep it alive as long as its
  // animations are wanted. Once presented, the sheet is deleted after its dismissal, which is why
  // the tests hold it in a QPointer.
  SheetScreen* makeSheet(TransitioningDelegate& delegate) {
    auto* sheet = new SheetScreen;
    sheet->setTransitioningDelegate(&delegate);
    sheet->setModalPresentationStyle(ModalPresentationStyle::Custom);
    return sheet;
  }
  // Gives null when the screen has no presentation controller or one of another class.
  static CustomPresentationController* controllerOf(ViewController* vc) {
    return qobject_cast<CustomPresentationController*>(vc->presentationController());
  }
  // Clicks at a point of the window and leaves it to Qt to find the widget there, so the stacking
  // and the touch transparency are tested too.
  void tap(QPoint p) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p); }

  ScopedVirtualTime time;
};

// Checks the slide at its first frame, on each 16 ms step and at its exact end, for three heights.
// The height given by the delegate shapes only the starting frame; the end is 844 high in each
// case.
TEST_F(SheetTest, PresentingSlidesTheSheetUpFromBelowTheWindowToFullHeightOverAFadingBackdrop) {
  struct Case {
    std::optional<qreal> containerViewHeight;
    int startHeight;
  };
  // Without a height the sheet starts as tall as the screen, 844. A given height is used as it is:
  // 844 - 292 = 552, and 593.
  const Case cases[] = {{std::nullopt, 844}, {844 - 292, 552}, {593, 593}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.startHeight);
    TransitioningDelegate delegate;
    if (tc.containerViewHeight) delegate.containerViewHeight = [h = *tc.containerViewHeight] { return h; };
    QPointer<SheetScreen> sheet = makeSheet(delegate);
    bool presented = false;
    root->present(sheet, true, [&] { presented = true; });

    CustomPresentationController* pc = controllerOf(sheet);
    ASSERT_NE(pc, nullptr);
    QWidget* container = pc->containerView();
    ASSERT_NE(container, nullptr);
    QWidget* dimming = pc->dimmingView();
    QWidget* view = sheet->view();
    // No time has passed yet: the container, backdrop and sheet must be in place as soon as
    // present returns.
    EXPECT_EQ(container->geometry(), window->rect());
    EXPECT_EQ(view->parentWidget(), container);
    EXPECT_EQ(dimming->parentWidget(), container);
    // The backdrop lies under the sheet and covers the container.
    EXPECT_LT(container->children().indexOf(dimming), container->children().indexOf(view));
    EXPECT_EQ(dimming->geometry(), container->rect());
    // y = 844 is the bottom edge of the window, so the sheet starts just out of sight.
    EXPECT_EQ(view->geometry(), QRect(0, 844, 390, tc.startHeight));
    EXPECT_EQ(viewAlpha(dimming), 0.0);
    // The coordinator exists only while the transition runs; it is null again at the end.
    EXPECT_EQ(sheet->transitionCoordinator() != nullptr, true);

    // Upwards along the vertical axis only, the backdrop fading in alongside.
    int lastY = view->y();
    qreal lastAlpha = 0;
    // Eighteen steps of 16 ms reach 288 ms, the last multiple below 300. Neighbouring frames may
    // be equal, as positions are whole pixels, so the comparisons allow no movement but no step
    // backwards.
    for (int t = 16; t < 300; t += 16) {
      time.scheduler.advance(16);
      EXPECT_EQ(view->x(), 0);
      EXPECT_EQ(view->width(), 390);
      EXPECT_LE(view->y(), lastY);
      EXPECT_GE(viewAlpha(dimming), lastAlpha);
      lastY = view->y();
      lastAlpha = viewAlpha(dimming);
    }
    EXPECT_GT(lastY, 0);
    EXPECT_LT(lastAlpha, 1.0);
    EXPECT_FALSE(presented);
    // 300 - 288 - 1 = 11 ms brings the clock to 299 ms, where the completion must still be
    // waiting.
    time.scheduler.advance(300 - 288 - 1);
    EXPECT_FALSE(presented);
    time.scheduler.advance(1);  // 0.3 s
    EXPECT_TRUE(presented);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 390, 844));
    EXPECT_EQ(viewAlpha(dimming), 1.0);
    EXPECT_TRUE(sheet->isAppeared());
    EXPECT_FALSE(sheet->isBeingPresented());
    EXPECT_EQ(sheet->transitionCoordinator(), nullptr);
    EXPECT_EQ(root->presentedViewController(), sheet.data());

    // Taken away at once, so the next case starts from a bare root and the sheet is gone before
    // its delegate goes out of scope.
    sheet->dismiss(false);
    drainEvents();
    EXPECT_TRUE(sheet.isNull());
  }
}

TEST_F(SheetTest, DismissingSlidesTheSheetDownOutOfTheWindowAndRemovesItsViewsAndBackdrop) {
  TransitioningDelegate delegate;
  delegate.containerViewHeight = [] { return 552.0; };
  QPointer<SheetScreen> sheet = makeSheet(delegate);
  root->present(sheet, true);
  time.scheduler.advance(300);
  // Held in QPointers because the dismissal deletes these objects; a null pointer afterwards is
  // the proof that it did.
  QPointer<CustomPresentationController> pc = controllerOf(sheet);
  QPointer<QWidget> container = pc->containerView();
  QPointer<QWidget> dimming = pc->dimmingView();
  QPointer<QWidget> view = sheet->view();

  // A counter and not a flag, so a completion called twice would be noticed.
  int dismissed = 0;
  sheet->dismiss(true, [&] { ++dismissed; });
  EXPECT_TRUE(sheet->isBeingDismissed());
  time.scheduler.advance(150);
  EXPECT_GT(view->y(), 0);
  EXPECT_LT(view->y(), 844);
  EXPECT_EQ(view->x(), 0);
  // The sheet keeps its full 844 while it leaves; the 552 of the delegate does not shorten it on
  // the way out.
  EXPECT_EQ(view->size(), QSize(390, 844));
  EXPECT_GT(viewAlpha(dimming), 0.0);
  EXPECT_LT(viewAlpha(dimming), 1.0);
  // 150 + 149 = 299 ms: one millisecond short of the end, the completion has not run.
  time.scheduler.advance(149);
  EXPECT_EQ(dismissed, 0);
  time.scheduler.advance(1);
  EXPECT_EQ(dismissed, 1);
  // It ends just below the window, out of the container, and the backdrop is gone.
  ASSERT_FALSE(view.isNull());
  EXPECT_EQ(view->geometry(), QRect(0, 844, 390, 844));
  EXPECT_EQ(view->parentWidget(), nullptr);
  // The backdrop may be deleted already or only detached and waiting for deletion; either way it
  // is out of the window.
  EXPECT_TRUE(dimming.isNull() || dimming->parentWidget() == nullptr);
  EXPECT_TRUE(container.isNull() || !container->isVisible());
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // The screen, container and presentation controller are deleted through the event loop, so they
  // are checked only after it has run.
  drainEvents();
  EXPECT_TRUE(sheet.isNull());
  EXPECT_TRUE(container.isNull());
  EXPECT_TRUE(pc.isNull());
}

// After a cancelled dismissal the screen has to return to the state of a presented one: still on
// root, appeared, not marked as leaving, its backdrop in the container.
TEST_F(SheetTest, ACancelledDismissalKeepsTheSheetAndItsBackdrop) {
  CancellingDelegate delegate;
  QPointer<SheetScreen> sheet = makeSheet(delegate);
  root->present(sheet, true);
  time.scheduler.advance(300);
  CustomPresentationController* pc = controllerOf(sheet);
  QWidget* dimming = pc->dimmingView();

  int dismissed = 0;
  sheet->dismiss(true, [&] { ++dismissed; });
  time.scheduler.advance(300);
  EXPECT_EQ(dismissed, 1);  // the caller hears back either way
  drainEvents();
  ASSERT_FALSE(sheet.isNull());
  EXPECT_EQ(root->presentedViewController(), sheet.data());
  EXPECT_FALSE(sheet->isBeingDismissed());
  EXPECT_TRUE(sheet->isAppeared());
  EXPECT_EQ(dimming->parentWidget(), pc->containerView());

  // It can still be dismissed for good afterwards.
  sheet->setTransitioningDelegate(nullptr);
  // With the delegate removed and no animation nothing can call this one off. The completion runs
  // inside the call, so the counter reaches 2 without time moving.
  sheet->dismiss(false, [&] { ++dismissed; });
  EXPECT_EQ(dismissed, 2);
}

TEST_F(SheetTest, ATapOnTheBackdropWhereItShowsDismissesWhileTheSheetKeepsItsOwnTaps) {
  TransitioningDelegate delegate;
  QPointer<SheetScreen> sheet = makeSheet(delegate);
  root->present(sheet, true);
  time.scheduler.advance(300);

  // The sheet covers the window: a tap on its transparent top part goes to the sheet.
  tap({195, 100});
  EXPECT_EQ(sheet->presses, 1);
  EXPECT_FALSE(sheet->isBeingDismissed());

  // With the sheet's view lower, the backdrop shows above it and a tap there dismisses.
  sheet->view()->setGeometry(0, 500, 390, 344);
  // y = 100 lies above the sheet's new top edge at 500, so this tap meets the backdrop. The press
  // count stays at 1.
  tap({195, 100});
  EXPECT_EQ(sheet->presses, 1);
  EXPECT_TRUE(sheet->isBeingDismissed());
  tap({195, 100});  // a second tap while it leaves asks nothing more
  // 300 ms after the first tap the sheet is gone, so the second tap did not start the slide anew.
  time.scheduler.advance(300);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  drainEvents();
  EXPECT_TRUE(sheet.isNull());
}

TEST_F(SheetTest, WithoutAnimationTheSheetAndBackdropStandAtTheirEndsAtOnce) {
  TransitioningDelegate delegate;
  QPointer<SheetScreen> sheet = makeSheet(delegate);
  bool presented = false;
  root->present(sheet, false, [&] { presented = true; });
  // The clock was not advanced: without animation the completion runs before present returns.
  EXPECT_TRUE(presented);
  CustomPresentationController* pc = controllerOf(sheet);
  EXPECT_EQ(sheet->view()->geometry(), QRect(0, 0, 390, 844));
  EXPECT_EQ(viewAlpha(pc->dimmingView()), 1.0);
  EXPECT_TRUE(sheet->isAppeared());

  bool dismissed = false;
  sheet->dismiss(false, [&] { dismissed = true; });
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(SheetTest, TheScreenHoldsItsDelegateWeaklyAndStillLeavesWhenTheDelegateIsGone) {
  // Kept in a unique_ptr so that the test can destroy it while the sheet is still presented.
  auto delegate = std::make_unique<TransitioningDelegate>();
  QPointer<SheetScreen> sheet = makeSheet(*delegate);
  root->present(sheet, true);
  time.scheduler.advance(300);
  QPointer<CustomPresentationController> pc = controllerOf(sheet);
  QPointer<QWidget> dimming = pc->dimmingView();

  delegate.reset();
  // The screen's reference turns null together with the delegate and does not dangle.
  EXPECT_EQ(sheet->transitioningDelegate(), nullptr);
  // The presentation controller stays with the screen; the platform's slide takes it out.
  bool dismissed = false;
  sheet->dismiss(true, [&] { dismissed = true; });
  time.scheduler.advance(300);
  EXPECT_TRUE(dismissed);
  EXPECT_TRUE(dimming.isNull() || dimming->parentWidget() == nullptr);
  drainEvents();
  EXPECT_TRUE(sheet.isNull());
}

// Builds the chain root, sheet, over. A dismissal asked of root takes away everything above it,
// not just the topmost screen.
TEST_F(SheetTest, AScreenPresentedFromTheSheetAndTheSheetLeaveTogether) {
  TransitioningDelegate delegate;
  QPointer<SheetScreen> sheet = makeSheet(delegate);
  root->present(sheet, true);
  time.scheduler.advance(300);
  QPointer<ViewController> over = new ViewController;
  over->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  sheet->present(over, false);
  QPointer<QWidget> container = controllerOf(sheet)->containerView();

  bool dismissed = false;
  root->dismiss(false, [&] { dismissed = true; });
  EXPECT_TRUE(dismissed);
  EXPECT_TRUE(container.isNull() || !container->isVisible());
  drainEvents();
  EXPECT_TRUE(sheet.isNull());
  EXPECT_TRUE(over.isNull());
  EXPECT_TRUE(container.isNull());
}

// Two transitions must not overlap: the dismissal first finishes the presentation and then starts
// its own slide.
TEST_F(SheetTest, ANewPresentationOrDismissalBringsARunningSlideToItsEnd) {
  TransitioningDelegate delegate;
  QPointer<SheetScreen> sheet = makeSheet(delegate);
  int presented = 0;
  root->present(sheet, true, [&] { ++presented; });
  // 100 of 300 ms, so the sheet is still on its way up when it is dismissed.
  time.scheduler.advance(100);
  bool dismissed = false;
  sheet->dismiss(true, [&] { dismissed = true; });
  // Checked before the clock moves: the completion of the presentation ran within the call to
  // dismiss.
  EXPECT_EQ(presented, 1);
  time.scheduler.advance(300);
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // Goes far beyond the time at which the first slide would have ended by itself, to show that its
  // completion does not come a second time.
  time.scheduler.advance(1000);
  EXPECT_EQ(presented, 1);
}

TEST_F(SheetTest, WhenTheWindowChangesSizeTheContainerBackdropAndSheetFollow) {
  TransitioningDelegate delegate;
  QPointer<SheetScreen> sheet = makeSheet(delegate);
  root->present(sheet, true);
  time.scheduler.advance(300);
  CustomPresentationController* pc = controllerOf(sheet);
  window->resize(430, 900);
  // The new frames are read without running the event loop, so the container and its content have
  // to follow within the resize itself.
  EXPECT_EQ(pc->containerView()->geometry(), QRect(0, 0, 430, 900));
  EXPECT_EQ(pc->dimmingView()->geometry(), QRect(0, 0, 430, 900));
  // The sheet stands where its presentation controller puts it: full width, screen high.
  EXPECT_EQ(sheet->view()->geometry(), QRect(0, 0, 430, 844));
}

// Measures the dimming in real pixels, with the sheet wrapped in a navigation controller. Any view
// in that stack that painted a background would hide the root and change the colour.
TEST_F(SheetTest, TheBackdropDimsTheScreenBeneathAlsoThroughANavigationStack) {
  // A white root gives the dimming a known colour to work on.
  QPalette white = root->view()->palette();
  white.setColor(QPalette::Window, Qt::white);
  root->view()->setPalette(white);
  TransitioningDelegate delegate;
  auto* picker = new SheetScreen;  // paints nothing above its panel
  auto* nav = new NavigationController(picker);
  nav->setNavigationBarHidden(true, false);
  nav->setTransitioningDelegate(&delegate);
  nav->setModalPresentationStyle(ModalPresentationStyle::Custom);
  root->present(nav, true);
  time.scheduler.advance(300);
  const QColor seen = window->grab().toImage().pixelColor(195, 100);
  // White is 255, and black at half strength over it gives 127.5, so about 128; the tolerance of 2
  // covers rounding. Equal red and blue show that the dimming adds no tint.
  EXPECT_NEAR(seen.red(), 128, 2);
  EXPECT_EQ(seen.red(), seen.blue());
}

// ---- block animations ----------------------------------------------------------------------

TEST(ViewAnimationTest, ALaterChangeTakesAFrameOverAndTheEarlierAnimationStillCompletesOnTime) {
  ScopedVirtualTime time;
  QWidget parent;
  parent.resize(400, 400);
  auto* a = new QWidget(&parent);
  auto* b = new QWidget(&parent);
  a->setGeometry(0, 0, 10, 10);
  b->setGeometry(0, 0, 10, 10);
  // Collects the completions in the order they arrive, with a different word for one that was cut
  // short.
  std::vector<std::string> done;
  ViewAnimation::animate(
      0.2,
      [&] {
        setViewFrame(a, {100, 0, 10, 10});
        setViewFrame(b, {0, 100, 10, 10});
      },
      [&](bool finished) { done.push_back(finished ? "first" : "first cut short"); }, ViewAnimation::Curve::Linear);
  // The curve is linear, so positions can be worked out: 96 of 200 ms is 0.48 of the way, and 0.48
  // * 100 = 48.
  time.scheduler.advance(96);
  EXPECT_EQ(a->geometry(), QRect(48, 0, 10, 10));
  // b is taken over by a new animation from where it stands; set outside any block, a stops.
  ViewAnimation::animate(0.2, [&] { setViewFrame(b, {0, 0, 10, 10}); },
                         [&](bool finished) { done.push_back(finished ? "second" : "second cut short"); },
                         ViewAnimation::Curve::Linear);
  // A frame set outside an animation block applies at once and ends the animation of a; b is not
  // touched.
  setViewFrame(a, {5, 5, 10, 10});
  time.scheduler.advance(104);  // 0.2 s: the first ends without moving a or b
  EXPECT_EQ(done, std::vector<std::string>{"first"});
  EXPECT_EQ(a->geometry(), QRect(5, 5, 10, 10));
  // b set out from 48 and is 104 of 200 ms along its way to 0, so it stands near 48 * 0.48 = 23.
  // The end of the first animation must not pull it to 100.
  const int bHalfway = b->y();
  EXPECT_GT(bHalfway, 0);
  EXPECT_LT(bHalfway, 48);
  // 104 + 95 = 199 ms into the second animation, one short of its end.
  time.scheduler.advance(95);
  EXPECT_EQ(done, std::vector<std::string>{"first"});
  time.scheduler.advance(1);
  EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(b->geometry(), QRect(0, 0, 10, 10));
}

TEST(ViewAnimationTest, AViewAtAlphaZeroLetsTouchesThroughAndTakesThemAgainOnceVisible) {
  QWidget view;
  view.setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // At alpha 0 Qt itself is told to pass the mouse through, because a widget that is merely drawn
  // transparent would still take clicks.
  setViewAlpha(&view, 0);
  EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
  setViewAlpha(&view, 0.5);
  EXPECT_FALSE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(viewAlpha(&view), 0.5);
  setViewAlpha(&view, 1);
  // Full opacity leaves no effect on the widget, so it is painted directly again.
  EXPECT_EQ(view.graphicsEffect(), nullptr);

  // A view that passes touches on purpose keeps doing so whatever its alpha.
  QWidget passing;
  passing.setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setViewAlpha(&passing, 0);
  setViewAlpha(&passing, 1);
  // The attribute set by the caller has to be told apart from the one set for alpha 0; otherwise
  // going back to 1 would clear it.
  EXPECT_TRUE(passing.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Routed as a real press: a page whose overlay (a view holding a button) lies on top while
// invisible gets the taps itself, as on the phone; the overlay takes them back once seen.
TEST(ViewAnimationTest, TapsGoThroughAnInvisibleOverlayToWhatLiesBeneath) {
  ScopedVirtualTime time;
  QWidget page;
  page.resize(200, 200);
  int beneathTaps = 0, overlayTaps = 0;
  auto* beneath = new QPushButton(&page);
  beneath->setGeometry(0, 0, 200, 200);
  QObject::connect(beneath, &QPushButton::clicked, [&] { ++beneathTaps; });
  // Created after the button beneath and so stacked above it, as Qt puts later siblings on top.
  auto* overlay = new QWidget(&page);
  overlay->setGeometry(0, 0, 200, 200);
  auto* overlayButton = new QPushButton(overlay);
  overlayButton->setGeometry(50, 50, 100, 100);
  QObject::connect(overlayButton, &QPushButton::clicked, [&] { ++overlayTaps; });
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // (100, 100) lies inside both buttons, 0 to 200 beneath and 50 to 150 on the overlay, so the
  // stacking and the alpha alone decide which one gets the click.
  const auto tap = [&] { QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100)); };

  // The alpha is set on the overlay and not on its button: the mouse transparency of a widget
  // covers its children too.
  setViewAlpha(overlay, 0);
  tap();
  EXPECT_EQ(beneathTaps, 1);
  EXPECT_EQ(overlayTaps, 0);

  ViewAnimation::animate(0.5, [&] { setViewAlpha(overlay, 1); });
  time.scheduler.advance(500);
  tap();
  EXPECT_EQ(overlayTaps, 1) << "faded in, it takes touches again";

  // Faded out by an animation, it lets them through once the fade ends.
  ViewAnimation::animate(0.5, [&] { setViewAlpha(overlay, 0); });
  // The whole 500 ms pass before the tap, so it arrives after the fade has ended.
  time.scheduler.advance(500);
  tap();
  EXPECT_EQ(beneathTaps, 2);
  EXPECT_EQ(overlayTaps, 1);

  // Nearly invisible counts as invisible; a faint view is still there.
  setViewAlpha(overlay, 0.005);
  tap();
  EXPECT_EQ(beneathTaps, 3);
  // The limit for taking touches lies between the two values tried, 0.005 and 0.05.
  setViewAlpha(overlay, 0.05);
  tap();
  EXPECT_EQ(overlayTaps, 2);
}

}  // namespace

#include "custom_presentation_test.moc"
