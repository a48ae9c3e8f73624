// The screen layer: appearance order, presentation, destruction of screens that go away,
// the back swipe, the window and the application lifecycle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "support/DrainEvents.h"
#include "support/QtPrinters.h"

using namespace platform;

namespace {

// A screen that writes its appearance callbacks to a shared journal.
class Probe : public ViewController {
  Q_OBJECT
 public:
  // The journal is borrowed, not owned, and several probes share one, so it must outlive every
  // probe that can still get a callback. The probe is built without a parent; whichever container
  // it is handed to takes it over.
  Probe(QString name, QStringList* journal) : name_(std::move(name)), journal_(journal) {}
  int loads = 0;

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    ++loads;
  }
  // All four overrides run the base class first and write their entry afterwards. The animated
  // flag is not recorded, so an animated and an immediate transition can be compared against the
  // same list.
  void viewWillAppear(bool a) override {
    ViewController::viewWillAppear(a);
    note("willAppear");
  }
  void viewDidAppear(bool a) override {
    ViewController::viewDidAppear(a);
    note("didAppear");
  }
  void viewWillDisappear(bool a) override {
    ViewController::viewWillDisappear(a);
    note("willDisappear");
  }
  void viewDidDisappear(bool a) override {
    ViewController::viewDidDisappear(a);
    note("didDisappear");
  }

 private:
  // Entries read as name, space, callback, for example "B willAppear", which is the exact text the
  // expectations spell out.
  void note(const char* what) { journal_->append(name_ + " " + what); }
  QString name_;
  QStringList* journal_;
};

// A navigation stack with root A shown in a key window.
class ScreenFixture : public ::testing::Test {
 protected:
  // Showing the window already makes A appear, so the journal is emptied last. Each test then sees
  // just the callbacks its own steps cause.
  void SetUp() override {
    window = std::make_unique<Window>();
    a = new Probe("A", &journal);
    nav = new NavigationController(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    journal.clear();
  }
  // The window goes first, while the journal that its screens write to still exists.
  void TearDown() override { window.reset(); }

  // Declared before the window so that it is destroyed after it, since members are destroyed in
  // reverse order.
  QStringList journal;
  std::unique_ptr<Window> window;
  // Plain pointers to objects that belong to the window's screen tree. They dangle once the window
  // is reset, and the one to A also dangles once A leaves the stack and the event loop turns.
  NavigationController* nav = nullptr;
  Probe* a = nullptr;
};

// The two directions are ordered differently. A push tells the incoming screen first, while a pop
// tells the outgoing screen first, and in both the two "did" calls follow the two "will" calls,
// outgoing before incoming.
TEST_F(ScreenFixture, PushAndPopDeliverAppearanceInOrderAndDestroyThePoppedScreen) {
  EXPECT_TRUE(a->isAppeared());
  // A QPointer turns null when its object is destroyed, which lets the test see the deletion
  // without touching freed memory.
  QPointer<Probe> b = new Probe("B", &journal);
  nav->pushViewController(b, false);
  EXPECT_EQ(journal, QStringList({"B willAppear", "A willDisappear", "A didDisappear", "B didAppear"}));
  EXPECT_EQ(b->navigationController(), nav);
  EXPECT_EQ(b->loads, 1);

  journal.clear();
  // The popped screen is returned still alive, so a caller may look at it until the event loop
  // next turns.
  EXPECT_EQ(nav->popViewController(false), b.data());
  EXPECT_EQ(journal, QStringList({"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
  EXPECT_EQ(nav->viewControllers(), QList<ViewController*>{a});
  ASSERT_FALSE(b.isNull());  // goes once the transition is over and the loop turns
  drainEvents();
  EXPECT_TRUE(b.isNull());
  EXPECT_EQ(nav->popViewController(false), nullptr);  // never the root
}

TEST_F(ScreenFixture, AnimatedPushSendsTheDidCallbacksWhenTheSlideEnds) {
  auto* b = new Probe("B", &journal);
  ViewController* shown = nullptr;
  // Installed before the push because the report comes when the slide ends. After the wait it must
  // have named B.
  nav->didShowViewController = [&](NavigationController*, ViewController* vc, bool) { shown = vc; };
  nav->pushViewController(b, true);
  EXPECT_TRUE(nav->isAnimating());
  // With animation the "will" pair has been sent by the time the push returns, and the "did" pair
  // has to wait for the slide.
  EXPECT_EQ(journal, QStringList({"B willAppear", "A willDisappear"}));
  // qWaitFor turns the event loop so the animation can advance, and gives up after its timeout.
  // The checks below depend on a finished slide, hence ASSERT.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !nav->isAnimating(); }));
  EXPECT_EQ(journal, QStringList({"B willAppear", "A willDisappear", "A didDisappear", "B didAppear"}));
  EXPECT_EQ(shown, b);
  EXPECT_EQ(b->view()->pos(), QPoint(0, 0));
  EXPECT_FALSE(a->view()->isVisible());

  // Taps on the screens are held off while they slide.
  auto* back = new QPushButton("back", b->view());
  back->setGeometry(40, 40, 80, 40);
  back->show();
  int taps = 0;
  QObject::connect(back, &QPushButton::clicked, [&] {
    ++taps;
    nav->popViewController(true);
  });
  // The first click lands on a resting screen and starts the pop. The second hits the same button
  // during the slide and must not reach it, so the count stays at 1 and no second pop is asked
  // for.
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_TRUE(nav->isAnimating());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !nav->isAnimating(); }));
  EXPECT_EQ(nav->topViewController(), a);
}

// B sits between the root and C, so it leaves the stack without any callback but still has to be
// destroyed along with C.
TEST_F(ScreenFixture, PopToRootAndReplacingTheStackDestroyEveryScreenThatLeft) {
  QPointer<Probe> b = new Probe("B", &journal);
  QPointer<Probe> c = new Probe("C", &journal);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  journal.clear();
  nav->popToRootViewController(false);
  // Only the screen on top takes part; the one in the middle was never visible.
  EXPECT_EQ(journal, QStringList({"C willDisappear", "A willAppear", "C didDisappear", "A didAppear"}));
  drainEvents();
  EXPECT_TRUE(b.isNull());
  EXPECT_TRUE(c.isNull());

  QPointer<Probe> d = new Probe("D", &journal);
  // Taken before the stack is replaced, because this call removes A itself. After the events are
  // drained the fixture's own pointer to A must not be used.
  QPointer<Probe> oldRoot = a;
  nav->setViewControllers({d}, false);
  EXPECT_EQ(nav->topViewController(), d.data());
  drainEvents();
  EXPECT_TRUE(oldRoot.isNull());
  EXPECT_FALSE(d.isNull());
  EXPECT_TRUE(d->isAppeared());
}

// One row per style: the journals expected for presenting and dismissing, and whether the
// presenter stays visible under the new screen.
struct PresentCase {
  ModalPresentationStyle style;
  QStringList presentJournal;
  QStringList dismissJournal;
  bool presenterVisibleBeneath;
};

// FullScreen hides the presenter, so A disappears and later reappears. The other two styles leave
// A on view, so it hears nothing in either direction.
TEST_F(ScreenFixture, PresentAndDismissFollowThePresentationStyle) {
  const PresentCase cases[] = {
      {ModalPresentationStyle::FullScreen,
       {"C willAppear", "A willDisappear", "A didDisappear", "C didAppear"},
       {"C willDisappear", "A willAppear", "C didDisappear", "A didAppear"},
       false},
      {ModalPresentationStyle::OverFullScreen, {"C willAppear", "C didAppear"}, {"C willDisappear", "C didDisappear"}, true},
      {ModalPresentationStyle::Custom, {"C willAppear", "C didAppear"}, {"C willDisappear", "C didDisappear"}, true},
  };
  for (const PresentCase& tc : cases) {
    // Puts the style's number into failure messages, so a failing row can be told from the others.
    SCOPED_TRACE(int(tc.style));
    journal.clear();
    QPointer<Probe> c = new Probe("C", &journal);
    c->setModalPresentationStyle(tc.style);
    bool presented = false;
    // A is asked to present, but the container that holds it becomes the presenter, as the checks
    // on nav below show. Without animation the completion runs before present returns.
    a->present(c, false, [&] { presented = true; });
    EXPECT_TRUE(presented);
    EXPECT_EQ(journal, tc.presentJournal);
    EXPECT_EQ(c->parent(), nav);  // ownership moved to the presenter
    EXPECT_EQ(nav->presentedViewController(), c.data());
    // A screen inside the container reports the same presented screen as the container does.
    EXPECT_EQ(a->presentedViewController(), c.data());
    EXPECT_EQ(c->presentingViewController(), nav);
    EXPECT_EQ(nav->visibleViewController(), c.data());
    EXPECT_EQ(c->window(), window.get());
    EXPECT_EQ(c->view()->geometry(), window->rect());  // covers the window
    EXPECT_EQ(nav->view()->isVisible(), tc.presenterVisibleBeneath);

    journal.clear();
    // A counter instead of a flag, so that a completion running twice would be noticed.
    int dismissed = 0;
    // The presented screen is asked to dismiss itself, and its presenter ends up with nothing
    // presented.
    c->dismiss(false, [&] { ++dismissed; });
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(journal, tc.dismissJournal);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_TRUE(nav->view()->isVisible());
    // Each row creates a new C, so the old one has to be gone before the next round starts.
    drainEvents();
    EXPECT_TRUE(c.isNull());
  }
}

// B is already covered by C when the stack is dismissed. The journal therefore holds only C
// leaving and A returning, with no entry for B, although both screens are destroyed.
TEST_F(ScreenFixture, DismissRemovesTheWholePresentedStack) {
  QPointer<Probe> b = new Probe("B", &journal);
  QPointer<Probe> c = new Probe("C", &journal);
  a->present(b, false);
  b->present(c, false);
  EXPECT_EQ(b->presentedViewController(), c.data());
  journal.clear();
  int first = 0;
  int repeated = 0;
  // The dismissal starts from the bottom of the stack and is animated, which leaves it running
  // when the next line asks again from the top.
  nav->dismiss(true, [&] { ++first; });
  c->dismiss(false, [&] { ++repeated; });  // a repeated tap while it runs starts nothing more
  EXPECT_EQ(first + repeated, 0);          // completion comes after the transition
  ASSERT_TRUE(QTest::qWaitFor([&] { return first == 1; }));
  EXPECT_EQ(repeated, 1);  // ... and the repeated tap's once the first has ended
  EXPECT_EQ(journal, QStringList({"C willDisappear", "A willAppear", "C didDisappear", "A didAppear"}));
  drainEvents();
  EXPECT_TRUE(b.isNull());
  EXPECT_TRUE(c.isNull());
  EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(ScreenFixture, PresentingOverAPresentationIsRefused) {
  auto* b = new Probe("B", &journal);
  // This screen has no parent when it is handed over. If the refusal did not dispose of it,
  // nothing else would.
  QPointer<Probe> second = new Probe("X", &journal);
  a->present(b, false);
  nav->present(second, false);  // nav already presents b
  EXPECT_EQ(nav->presentedViewController(), b);
  drainEvents();
  EXPECT_TRUE(second.isNull());  // handed over and refused: not leaked
}

// A completion is owed to the caller whatever becomes of the request: refused, given nothing to
// present, repeated, or with nothing to dismiss.
TEST_F(ScreenFixture, RefusedPresentsAndRepeatedDismissesEachCompleteOnce) {
  auto* b = new Probe("B", &journal);
  a->present(b, false);
  QStringList completed;
  QPointer<Probe> over = new Probe("X", &journal);
  nav->present(over, false, [&] { completed << "over a presentation"; });
  auto* pushed = new Probe("P", &journal);
  nav->pushViewController(pushed, false);
  // B has nothing presented at this point, so the refusal comes from the screen already belonging
  // to nav. Unlike the refused X in the test above, it must be left in place and not destroyed.
  b->present(pushed, false, [&] { completed << "shown elsewhere"; });
  b->present(nullptr, false, [&] { completed << "nothing"; });
  // None of these three starts a transition, so their completions run inside the calls and in call
  // order.
  EXPECT_EQ(completed, QStringList({"over a presentation", "shown elsewhere", "nothing"}));
  EXPECT_EQ(pushed->parentViewController(), nav);  // still where it was
  EXPECT_EQ(b->presentedViewController(), nullptr);

  completed.clear();
  // The first call starts the one transition, and the other two join it. The third asks for no
  // animation, yet it neither cuts the slide short nor completes ahead of the others.
  b->dismiss(true, [&] { completed << "first"; });
  b->dismiss(true, [&] { completed << "second"; });
  nav->dismiss(false, [&] { completed << "third"; });
  EXPECT_TRUE(completed.isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !completed.isEmpty(); }));
  // The wait ends as soon as one entry is there, so finding three shows that the completions ran
  // together, in the order the calls were made.
  EXPECT_EQ(completed, QStringList({"first", "second", "third"}));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  drainEvents();
  // Draining the events once more shows that no completion is delivered a second time.
  EXPECT_EQ(completed.size(), 3);
  nav->dismiss(false, [&] { completed << "nothing presented"; });
  EXPECT_EQ(completed.last(), "nothing presented");
}

TEST(ScreenLifetime, ScreensWithoutAViewAreDestroyedCleanly) {
  QStringList journal;
  QPointer<Probe> lone = new Probe("L", &journal);
  delete lone.data();
  EXPECT_TRUE(lone.isNull());

  // A stack never shown: nothing is loaded, and everything goes with the container.
  auto* nav = new NavigationController(new Probe("R", &journal));
  QPointer<Probe> pushed = new Probe("P", &journal);
  // Animation is requested, but the container has no view to slide. The stack changes at once,
  // which is why the pop can follow directly without waiting.
  nav->pushViewController(pushed, true);
  EXPECT_FALSE(pushed->isViewLoaded());
  // The pop returns the base type. The cast holds because the screen on top is the probe pushed
  // just above.
  QPointer<Probe> popped = static_cast<Probe*>(nav->popViewController(true));
  EXPECT_EQ(popped.data(), pushed.data());
  EXPECT_FALSE(popped->isViewLoaded());
  drainEvents();
  EXPECT_TRUE(popped.isNull());
  delete nav;
  // Pushing, popping and destroying screens that were never shown sends no appearance callback at
  // all.
  EXPECT_TRUE(journal.isEmpty());
}

namespace deep::inside {
// Records the name its base reports from the destructor, where typeid names the base.
class NamedBase : public ViewController {
  Q_OBJECT
 public:
  // The sink is written from the destructor, so it must outlive the object.
  explicit NamedBase(QString* sink) : sink_(sink) {}
  // The derived part is already gone here and the object's dynamic type is NamedBase. Only a name
  // noted earlier in the object's life can still come out as "FancyScreen".
  ~NamedBase() override { *sink_ = className(); }

 private:
  QString* sink_;
};
// It has no destructor of its own, so the base's destructor is what reports the name. The
// enclosing namespaces must not show up in it.
class FancyScreen : public NamedBase {
  Q_OBJECT
 public:
  using NamedBase::NamedBase;
};
}  // namespace deep::inside

TEST(ScreenLifetime, ClassNameIsTheUnqualifiedMostDerivedNameEvenInDestructors) {
  QString name;
  {
    deep::inside::FancyScreen s(&name);
    EXPECT_EQ(s.className(), "FancyScreen");
  }
  // The scope above asked for the name while the object was alive. These three endings do not, so
  // the name has to be picked up along the way: by a turn of the loop, by the deferred deletion,
  // or by loading the view.
  enum class End { AfterLoopTurn, DeleteLaterOnly, AfterViewLoaded };
  for (End end : {End::AfterLoopTurn, End::DeleteLaterOnly, End::AfterViewLoaded}) {
    SCOPED_TRACE(int(end));
    name.clear();
    auto* s = new deep::inside::FancyScreen(&name);
    switch (end) {
      case End::AfterLoopTurn:
        QCoreApplication::processEvents();
        delete s;
        break;
      case End::DeleteLaterOnly:
        s->deleteLater();
        drainEvents();
        break;
      case End::AfterViewLoaded:
        s->view();
        delete s;
        break;
    }
    EXPECT_EQ(name, "FancyScreen");
  }
  NavigationController nav;
  EXPECT_EQ(nav.className(), "NavigationController");
}

// One attempted swipe: how many screens are on the stack, whether the gesture is enabled or
// vetoed, how far it goes, and whether it should pop.
struct SwipeCase {
  const char* label;
  int screens;
  bool enabled;
  bool veto;
  double fraction;
  bool pops;
};

TEST_F(ScreenFixture, BackSwipePopsOnlyAboveTheRootWhenAllowedAndPastHalfway) {
  const SwipeCase cases[] = {
      {"root only", 1, true, false, 0.9, false},
      {"two screens", 2, true, false, 0.8, true},
      {"disabled", 2, false, false, 0.8, false},
      {"vetoed", 2, true, true, 0.8, false},
      {"short of half", 2, true, false, 0.3, false},
  };
  for (const SwipeCase& tc : cases) {
    SCOPED_TRACE(tc.label);
    // The rows share one stack, and some leave B on it. Going back to the root gives each row the
    // same start, and on a lone root it changes nothing.
    nav->popToRootViewController(false);
    QPointer<Probe> b;
    if (tc.screens > 1) {
      b = new Probe("B", &journal);
      nav->pushViewController(b, false);
    }
    InteractivePopGesture* g = nav->interactivePopGestureRecognizer();
    g->setEnabled(tc.enabled);
    int asked = 0;
    // The callback refers to variables of this round, so it is removed again at the end of the
    // loop body, before they go out of scope.
    g->shouldBegin = [&] {
      ++asked;
      return !tc.veto;
    };
    journal.clear();
    // The simulated swipe has run its full course when it returns, so the stack and the journal
    // can be checked without waiting.
    EXPECT_EQ(nav->simulateEdgeSwipe(tc.fraction), tc.pops);
    EXPECT_EQ(nav->viewControllers().size(), tc.pops ? 1 : tc.screens);
    if (tc.pops) {
      EXPECT_EQ(journal, QStringList({"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
    }
    // Only the row "short of half" passes this condition: two screens, enabled, not vetoed, and a
    // fraction of 0.3.
    if (!tc.pops && tc.screens > 1 && tc.enabled && !tc.veto) {
      // Sprang back: the screen beneath came and went, the top one stays.
      EXPECT_EQ(journal, QStringList({"B willDisappear", "A willAppear", "A willDisappear", "B willAppear",
                                      "A didDisappear", "B didAppear"}));
      EXPECT_TRUE(b->isAppeared());
      EXPECT_EQ(b->view()->pos(), QPoint(0, 0));
    }
    // The question is put once per swipe, whether or not it is then vetoed. For the root-only and
    // disabled rows the number of questions is left open.
    if (tc.screens > 1 && tc.enabled) {
      EXPECT_EQ(asked, 1);
    }
    g->shouldBegin = nullptr;
    g->setEnabled(true);
  }
}

TEST_F(ScreenFixture, MouseDragFromTheLeftEdgePops) {
  QPointer<Probe> b = new Probe("B", &journal);
  nav->pushViewController(b, false);
  QWidget* target = b->view();
  const int y = target->height() / 2;
  // A drag that starts away from the edge is no back swipe.
  QTest::mousePress(target, Qt::LeftButton, {}, QPoint(100, y));
  // This drag covers 250 of the 390 points of width, more than half, so the starting point is the
  // one thing that keeps it from popping.
  QTest::mouseMove(target, QPoint(350, y));
  QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(350, y));
  EXPECT_EQ(nav->viewControllers().size(), 2);

  // Starting at 5 and ending at 300 the drag covers 295 of 390 points, about three quarters, which
  // is past the halfway mark.
  QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, y));
  QTest::mouseMove(target, QPoint(120, y));
  QTest::mouseMove(target, QPoint(300, y));
  QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(300, y));
  // The stack has already changed when the button is released, while the slide may still be
  // running; hence the wait before checking that B is gone.
  EXPECT_EQ(nav->viewControllers().size(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !nav->isAnimating(); }));
  drainEvents();
  EXPECT_TRUE(b.isNull());
}

TEST(WindowTest, PhoneSizedWithTheProfileInsetsAndTracksTheKeyWindow) {
  Window first;
  Window second;
  EXPECT_EQ(first.size(), QSize(390, 844));
  // Named and shown as the information file names the application and its icon.
  EXPECT_EQ(first.windowTitle(), "Pellora");
  EXPECT_FALSE(first.windowIcon().isNull());
  EXPECT_EQ(first.safeAreaInsets(), QMargins(0, 47, 0, 34));
  // Windows are listed in order of creation, and they count before they have been shown.
  EXPECT_EQ(Window::windows(), (QList<Window*>{&first, &second}));
  second.makeKeyAndVisible();
  EXPECT_TRUE(second.isKeyWindow());
  EXPECT_EQ(Window::keyWindow(), &second);

  QStringList journal;
  QPointer<Probe> root = new Probe("R", &journal);
  // The window is already on screen, so its new root appears within this call.
  second.setRootViewController(root);
  EXPECT_EQ(journal, QStringList({"R willAppear", "R didAppear"}));
  EXPECT_EQ(root->view()->geometry(), second.rect());
  QPointer<Probe> next = new Probe("N", &journal);
  // Replacing the root disposes of the old one, again at the next turn of the event loop and not
  // inside the call.
  second.setRootViewController(next);
  drainEvents();
  EXPECT_TRUE(root.isNull());
  EXPECT_EQ(next->window(), &second);
}

// A screen with a text field the user may never touch, in the active window. Keyboard focus
// goes only where the user puts it: a control that is hidden, a sheet that closes and a
// window that comes back to the front give it to no field on their own.
class FocusTest : public ::testing::Test {
 public:
  // Public because the case table below reaches the members through a FocusTest reference, which
  // protected access would not allow.
  void SetUp() override {
    window = std::make_unique<Window>();
    root = new ViewController;
    window->setRootViewController(root);
    // The field comes first and stays visible and enabled, which makes it a likely target whenever
    // Qt passes the focus on by itself.
    field = new TextField(root->view());
    field->setText("Teacher");
    field->setGeometry(20, 100, 300, 40);
    field->show();
    button = new QPushButton("Share", root->view());
    button->setGeometry(20, 200, 300, 40);
    button->show();
    window->makeKeyAndVisible();
    // Keyboard focus means something only in the active window, so the tests do not start until
    // the window has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    window.reset();
    drainEvents();
  }
  // A sheet whose button takes the focus when clicked, as a push button does; the click
  // closes the sheet.
  void presentAndAnswerSheet() {
    auto* sheet = new ViewController;
    // This style keeps the screen beneath visible, so the field is still there to receive the
    // focus when the sheet closes.
    sheet->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    auto* answer = new QPushButton("Copy", sheet->view());
    answer->setGeometry(20, 700, 300, 40);
    // The sheet is the connection's context object, so the connection ends when the sheet is
    // destroyed.
    QObject::connect(answer, &QPushButton::clicked, sheet, [sheet] { sheet->dismiss(false); });
    root->present(sheet, false);
    QTest::mouseClick(answer, Qt::LeftButton);
    drainEvents();
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_EQ(root->presentedViewController(), nullptr);
  }
  // What the next keys change.
  void type(const QString& keys) {
    // With no focused control the keys go to the window, so text changes only if some field really
    // holds the focus.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClicks(target ? target : window.get(), keys);
  }
  std::unique_ptr<Window> window;
  ViewController* root = nullptr;
  TextField* field = nullptr;
  QPushButton* button = nullptr;
};

TEST_F(FocusTest, NoFieldTakesTheFocusTheUserDidNotGiveIt) {
  const std::pair<const char*, std::function<void(FocusTest&)>> cases[] = {
      {"a sheet answered and closed", [](FocusTest& t) { t.presentAndAnswerSheet(); }},
      {"the focused control hidden",
       [](FocusTest& t) {
         // Hiding the focused control makes Qt look for another one to focus, which is the
         // situation this row provokes.
         t.button->setFocus(Qt::MouseFocusReason);
         t.button->hide();
       }},
      {"the window active again",
       [](FocusTest& t) {
         QWidget other;
         other.resize(100, 100);
         other.show();
         other.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         // The other window is hidden before the first is activated again, so it cannot keep or
         // reclaim the active state.
         other.hide();
         t.window->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(t.window.get()));
       }},
  };
  for (const auto& [name, act] : cases) {
    SCOPED_TRACE(name);
    // The second row hides the button, so it is shown again before each row.
    button->show();
    // Clears any focus left by the previous row, so that whatever is focused afterwards came from
    // the action under test.
    window->resignFocus();
    act(*this);
    EXPECT_FALSE(field->hasFocus());
    // A Qt line edit that gains the focus by keyboard navigation selects its whole text, and the
    // next key would replace it.
    EXPECT_TRUE(field->selectedText().isEmpty());
    type("x");
    EXPECT_EQ(field->text(), "Teacher");
  }
}

TEST_F(FocusTest, ASheetGivesTheFocusBackToTheFieldThatHadIt) {
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_TRUE(field->hasFocus());
  presentAndAnswerSheet();
  EXPECT_TRUE(field->hasFocus());
  EXPECT_TRUE(field->selectedText().isEmpty());  // the next key adds to the text
  // Moves the cursor to the end without selecting anything, so the typed "s" turns "Teacher" into
  // "Teachers" wherever the click had placed the cursor.
  field->end(false);
  type("s");
  EXPECT_EQ(field->text(), "Teachers");
}

// The first tab is selected without being asked for. Changing tabs uses the same order as a push:
// the incoming screen's "will" comes first and its "did" last.
TEST(TabBarTest, SelectingATabMovesTheAppearance) {
  QStringList journal;
  Window window;
  auto* tabs = new TabBarController;
  auto* one = new Probe("1", &journal);
  auto* two = new Probe("2", &journal);
  tabs->setViewControllers({one, two});
  window.setRootViewController(tabs);
  window.makeKeyAndVisible();
  EXPECT_EQ(tabs->selectedViewController(), one);
  EXPECT_EQ(one->tabBarController(), tabs);
  journal.clear();
  tabs->setSelectedIndex(1);
  EXPECT_EQ(journal, QStringList({"2 willAppear", "1 willDisappear", "1 didDisappear", "2 didAppear"}));
  EXPECT_TRUE(two->view()->isVisible());
  EXPECT_FALSE(one->view()->isVisible());
}

// A container written the way the coming ones (pager, sheets) are: only through the
// protected containment calls.
class Pager : public ViewController {
  Q_OBJECT
 public:
  // The pages become children before the first is selected. When this runs before the pager has a
  // view, show only records the index, and viewDidLoad places the page later.
  void setPages(const QList<ViewController*>& pages) {
    for (ViewController* p : pages) addChildViewController(p);
    pages_ = pages;
    show(0);
  }
  // The old page is looked up before the index changes and is told to leave first; the new page is
  // put in place before it is told to appear. This gives two complete pairs, not the interleaved
  // order of the tab bar.
  void show(int index) {
    ViewController* old = current();
    current_ = index;
    if (isOnScreen() && old) forwardAppearance(old, false);
    hostCurrent();
    if (isOnScreen()) forwardAppearance(current(), true);
  }
  // The page leaves the list before it is released, so current can no longer return it. Dropping
  // page 2 of two while index 1 is selected leaves no current page, since index 1 is then out of
  // range.
  void drop(ViewController* page) {
    pages_.removeAll(page);
    releaseChildViewController(page);
  }
  // QList::value gives a null pointer for an index outside the list, so an empty pager and a stale
  // index both mean no page.
  ViewController* current() const { return pages_.value(current_); }

 protected:
  // Pages may have been set before the view existed, so the current one is placed as soon as there
  // is a view to hold it.
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    hostCurrent();
  }
  // Names the children that share the pager's own appearance. Returning just the current page is
  // what keeps page 2 silent when the window is first shown.
  QList<ViewController*> appearanceChildren() const override {
    if (ViewController* c = current()) return {c};
    return {};
  }
  // A page deleted from elsewhere must not stay in the list as a dangling pointer. The pointer is
  // only compared here, because the child is already being destroyed.
  void childDestroyed(ViewController* child) override {
    ViewController::childDestroyed(child);
    pages_.removeAll(child);
  }

 private:
  // Asks for the view without causing it to load, so choosing a page on a pager that was never
  // shown builds nothing.
  void hostCurrent() {
    if (QWidget* host = viewIfLoaded(); host && current()) hostView(current(), host, host->rect());
  }
  QList<ViewController*> pages_;
  int current_ = 0;
};

TEST(ContainmentTest, ANewContainerHostsItsScreensThroughTheProtectedCalls) {
  QStringList journal;
  Window window;
  auto* pager = new Pager;
  auto* one = new Probe("1", &journal);
  QPointer<Probe> two = new Probe("2", &journal);
  pager->setPages({one, two});
  window.setRootViewController(pager);
  window.makeKeyAndVisible();
  EXPECT_EQ(journal, QStringList({"1 willAppear", "1 didAppear"}));  // only the page shown
  EXPECT_EQ(one->parentViewController(), pager);
  // Page 2 has not been placed in the pager yet, but it still finds the window through its parent.
  EXPECT_EQ(two->window(), &window);
  EXPECT_EQ(one->view()->parentWidget(), pager->view());

  journal.clear();
  pager->show(1);
  EXPECT_EQ(journal, QStringList({"1 willDisappear", "1 didDisappear", "2 willAppear", "2 didAppear"}));
  EXPECT_EQ(two->view()->geometry(), pager->view()->rect());

  // Releasing a page takes away its parent and hides its view at once; the object itself goes when
  // the events are drained.
  pager->drop(two);
  EXPECT_EQ(two->parentViewController(), nullptr);
  EXPECT_FALSE(two->view()->isVisible());
  drainEvents();
  EXPECT_TRUE(two.isNull());
  EXPECT_EQ(pager->children(), QList<ViewController*>{one});
}

// A page that lays out a panel, which lays out its own label, each when told its size.
class LaidOutPage : public ViewController {
  Q_OBJECT
 public:
  // A widget that keeps every size it was told, so that a repeated layout shows up as an extra
  // entry.
  struct Sized : QWidget {
    using QWidget::QWidget;
    QList<QSize> heard;
    std::function<void()> onResize;
    void resizeEvent(QResizeEvent* e) override {
      QWidget::resizeEvent(e);
      heard.append(size());
      // Runs after the size is recorded, and is unset for the label, which has nothing inside it
      // to lay out.
      if (onResize) onResize();
    }
  };
  Sized* panel = nullptr;
  Sized* label = nullptr;
  QList<QSize> layouts;

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    panel = new Sized(view());
    label = new Sized(panel);
    // Sizes pass down one level at a time: the page sizes the panel, and the panel's resize event
    // sizes the label to the same width and a height of 20.
    panel->onResize = [this] { label->setGeometry(0, 0, panel->width(), 20); };
  }
  void viewDidLayoutSubviews() override {
    ViewController::viewDidLayoutSubviews();
    layouts.append(view()->size());
    // A margin of 10 on each side takes 20 off both dimensions, so a page of 390 by 844 gives a
    // panel of 370 by 824.
    panel->setGeometry(10, 10, view()->width() - 20, view()->height() - 20);
  }
};

TEST(ContainmentTest, AHiddenPageIsLaidOutAtItsFrameWhenAskedAndShowingItLaysOutNothingMore) {
  QWidget host;
  host.resize(390, 844);
  host.show();
  LaidOutPage page;
  QWidget* v = page.view();
  v->setParent(&host);
  v->hide();
  // Qt holds back resize events for a hidden widget until it is shown. Setting the frame here
  // therefore lays out nothing until the explicit request that follows.
  v->setGeometry(host.rect());
  page.layoutViewIfNeeded();
  EXPECT_EQ(page.layouts, QList<QSize>{QSize(390, 844)});
  EXPECT_EQ(page.panel->heard, QList<QSize>{QSize(370, 824)});
  EXPECT_EQ(page.label->heard, QList<QSize>{QSize(370, 20)});
  page.layoutViewIfNeeded();  // nothing changed since
  // Showing a widget normally delivers the held-back resize. The counts must stay at 1 for page,
  // panel and label, so the earlier request has to have settled it for all three levels.
  v->show();
  EXPECT_EQ(page.layouts.size(), 1);
  EXPECT_EQ(page.panel->heard.size(), 1);
  EXPECT_EQ(page.label->heard.size(), 1);
  // Shown, a page lays itself out as it is resized, as ever.
  v->resize(300, 600);
  EXPECT_EQ(page.layouts.last(), QSize(300, 600));
  // 300 minus the two margins of 10 leaves 280 for the panel, and the label takes over that width.
  EXPECT_EQ(page.label->heard.last(), QSize(280, 20));
}

// ---- application lifecycle -------------------------------------------------------

struct Journal {
  // One list for the delegates and the notification observers, so the order between them can be
  // checked as well as the order within each.
  QStringList entries;
};

class RecordingDelegate : public ApplicationDelegate {
 public:
  explicit RecordingDelegate(Journal* j) : j_(j) {}
  bool didFinishLaunching(Application&, const QVariantMap&) override {
    j_->entries << "delegate didFinishLaunching";
    return true;
  }

 private:
  Journal* j_;
};

class RecordingSceneDelegate : public SceneDelegate {
 public:
  // Without a window, the state changes come from the test's own calls. With one, minimising,
  // hiding and showing it drives them.
  RecordingSceneDelegate(Journal* j, bool makeWindow) : j_(j), makeWindow_(makeWindow) {}
  void willConnect(Scene& scene) override {
    j_->entries << "scene willConnect";
    if (!makeWindow_) return;
    window = std::make_unique<Window>();
    scene.addWindow(window.get());
    window->setRootViewController(new ViewController);
    window->makeKeyAndVisible();
  }
  // The delegate owns the window, and the scene is given a plain pointer. It is public so that a
  // test can reach the window after launch.
  std::unique_ptr<Window> window;

 private:
  Journal* j_;
  bool makeWindow_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const QString& name : {Notifications::kDidFinishLaunching, Notifications::kWillEnterForeground,
                                Notifications::kDidEnterBackground, Notifications::kDidBecomeActive,
                                Notifications::kWillResignActive}) {
      // Each observer writes the notification's name into the same journal as the delegates. The
      // context object is declared after the journal, so it is destroyed before it.
      NotificationCenter::defaultCenter().addObserver(
          name, [this](const Notification& n) { journal.entries << n.name; }, &context);
    }
  }
  Journal journal;
  QObject context;
};

TEST_F(LifecycleTest, TransitionsPostOnceInThePlatformsOrder) {
  auto scene = std::make_unique<RecordingSceneDelegate>(&journal, false);
  Application app(std::make_unique<RecordingDelegate>(&journal), std::move(scene));
  EXPECT_EQ(Application::shared(), &app);
  EXPECT_TRUE(app.launch());
  // The application delegate is told before the notification is posted, and the scene is connected
  // before the application becomes active.
  EXPECT_EQ(journal.entries, QStringList({"delegate didFinishLaunching", Notifications::kDidFinishLaunching,
                                          "scene willConnect", Notifications::kDidBecomeActive}));
  EXPECT_EQ(app.connectedScenes().size(), 1);
  EXPECT_FALSE(app.launch());  // once

  struct Step {
    // A pointer to a member function, so that each row can name the transition to call.
    void (Application::*call)();
    QStringList posts;
    Application::State after;
  };
  // The rows form one sequence, and each starts in the state the row before it left. From Active,
  // entering the background also posts the resign step, while from Inactive it posts one
  // notification. Becoming active straight from Background posts the foreground step first. An
  // empty list means the call changes nothing.
  const Step steps[] = {
      {&Application::enterBackground,
       {Notifications::kWillResignActive, Notifications::kDidEnterBackground},
       Application::State::Background},
      {&Application::enterBackground, {}, Application::State::Background},
      {&Application::resignActive, {}, Application::State::Background},
      {&Application::enterForeground, {Notifications::kWillEnterForeground}, Application::State::Inactive},
      {&Application::enterForeground, {}, Application::State::Inactive},
      {&Application::becomeActive, {Notifications::kDidBecomeActive}, Application::State::Active},
      {&Application::becomeActive, {}, Application::State::Active},
      {&Application::resignActive, {Notifications::kWillResignActive}, Application::State::Inactive},
      {&Application::enterBackground, {Notifications::kDidEnterBackground}, Application::State::Background},
      {&Application::becomeActive,
       {Notifications::kWillEnterForeground, Notifications::kDidBecomeActive},
       Application::State::Active},
  };
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    journal.entries.clear();
    (app.*step.call)();
    EXPECT_EQ(journal.entries, step.posts);
    EXPECT_EQ(app.applicationState(), step.after);
  }
  app.registerForRemoteNotifications();
  EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
}

TEST_F(LifecycleTest, EnteringTheBackgroundWritesTheSettings) {
  // Declared before the settings, so the directory is still there for as long as they may write to
  // it.
  QTemporaryDir dir;
  UserDefaults settings(dir.filePath("defaults.json"), 60'000);
  Application app(std::make_unique<RecordingDelegate>(&journal),
                  std::make_unique<RecordingSceneDelegate>(&journal, false));
  app.launch();
  settings.set("hasShowGuide", true);
  // Setting a value does not write at once, so the single write counted below comes from entering
  // the background.
  EXPECT_EQ(settings.writeCount(), 0);
  app.enterBackground();
  EXPECT_EQ(settings.writeCount(), 1);
  // A second object on the same path has to read the value from disk, which shows it was written
  // and not merely held in memory.
  EXPECT_TRUE(UserDefaults(settings.filePath()).boolForKey("hasShowGuide"));
}

TEST_F(LifecycleTest, MinimisingOrHidingTheWindowIsTheBackground) {
  auto sceneDelegate = std::make_unique<RecordingSceneDelegate>(&journal, true);
  // Taken before the delegate is moved into the application, which owns it from then on. The
  // pointer is good for as long as the application lives.
  RecordingSceneDelegate* scenes = sceneDelegate.get();
  Application app(std::make_unique<RecordingDelegate>(&journal), std::move(sceneDelegate));
  app.launch();
  Window* w = scenes->window.get();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(app.connectedScenes().first()->windows(), QList<Window*>{w});
  EXPECT_EQ(app.applicationState(), Application::State::Active);

  journal.entries.clear();
  w->setWindowState(Qt::WindowMinimized);
  EXPECT_EQ(app.applicationState(), Application::State::Background);
  // Other notifications may come before this one, but it has to be posted once and be the last.
  EXPECT_EQ(journal.entries.count(Notifications::kDidEnterBackground), 1);
  EXPECT_EQ(journal.entries.last(), Notifications::kDidEnterBackground);

  journal.entries.clear();
  w->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(app.applicationState(), Application::State::Active);
  EXPECT_EQ(journal.entries, QStringList({Notifications::kWillEnterForeground, Notifications::kDidBecomeActive}));

  journal.entries.clear();
  w->hide();
  EXPECT_EQ(app.applicationState(), Application::State::Background);
  w->show();
  EXPECT_EQ(app.applicationState(), Application::State::Active);
  // Hiding and showing the window makes one full round trip, so each end state is announced once,
  // even if Qt reports several window events on the way.
  EXPECT_EQ(journal.entries.count(Notifications::kDidEnterBackground), 1);
  EXPECT_EQ(journal.entries.count(Notifications::kDidBecomeActive), 1);
  EXPECT_EQ(journal.entries.last(), Notifications::kDidBecomeActive);
}

TEST(ActivityIndicatorTest, ShownAndTurningOnlyWhileAnimating) {
  // Declared before the host so that the spinner, a child of the host, is destroyed while the
  // scheduler still exists. The animation moves when the test advances the time, not with the real
  // clock.
  ScopedVirtualTime time;
  QWidget host;
  host.resize(100, 100);
  host.show();
  auto* spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Medium, &host);
  EXPECT_EQ(spinner->size(), QSize(20, 20));
  EXPECT_FALSE(spinner->isVisible()) << "hidden while stopped";
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isVisible());
  // The division comes first and gives the whole milliseconds of one step, so three times that is
  // three steps and a phase of 3.
  time.scheduler.advance(1000 / ActivityIndicatorView::kSpokes * 3);
  EXPECT_EQ(spinner->phase(), 3);
  // Hidden with its parent: no turning, no timer.
  host.hide();
  // The spinner has not been stopped here. Being invisible through its parent is enough to release
  // its timer.
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);
  host.show();
  // Stopped while the host is visible again, so the spinner being hidden below is due to the stop
  // and not to its parent.
  spinner->stopAnimating();
  EXPECT_FALSE(spinner->isVisible());
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);
}

}  // namespace

#include "platform_ui_test.moc"
