// The feedback screen: the counter and the submit button as the message changes, the
// limits, sending through the event log, and the record reaching the log server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>

#include "BuildSettings.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Core/QNLog.h"
#include "Core/UtilsLog.h"
#include "Module/Setting/FeedbackViewController.h"
#include "Module/Setting/view/EWTextView.h"
#include "Module/Setting/view/EmailView.h"
#include "localservice/DemoContent.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/PhoneFixture.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ProgramEnvironment.h"

namespace {

// The tests drive the feedback screen with key, clipboard and input-method events, then check its
// text, counter and button and the event that sending logs. The fixture pushes the controller onto
// the inherited navigation controller and makes the text view first responder, so a test can type
// at once. The base SetUp has to run first, as window_ and nav_ are used right after it. The last
// test works without the fixture: it builds its own window and follows a message through the log
// file to the local service.
class FeedbackScreen : public PhoneFixture {
 protected:
  void SetUp() override {
    PhoneFixture::SetUp();
    QApplication::setActiveWindow(window_.get());
    vc_ = new FeedbackViewController;
    nav_->pushViewController(vc_, false);
    drainEvents();
    text_ = vc_->etText();
    text_->becomeFirstResponder();
  }
  QList<RecordedEvent> sent() { return events("feedback"); }
  // Goes through the system clipboard and Ctrl+V, so the text takes the same path as a user's
  // paste. It replaces whatever the clipboard held.
  void paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(text_, Qt::Key_V, Qt::ControlModifier);
  }

  // A QPointer turns null when the controller is destroyed, which is how a test sees that the
  // screen has closed. text_ is a plain pointer without that signal, so do not use it after the
  // screen is popped.
  QPointer<FeedbackViewController> vc_;
  EWTextView* text_ = nullptr;
};

}  // namespace

TEST_F(FeedbackScreen, CounterAndButtonFollowTheCommittedText) {
  EXPECT_EQ(FeedbackViewController::counterText(0), "   0/2000   ");
  EXPECT_EQ(vc_->countLabel()->accessibleName(), "   0/2000   ");
  EXPECT_FALSE(vc_->btn()->isEnabled());
  EXPECT_FALSE(text_->placeHolderRect().isEmpty());
  EXPECT_EQ(text_->placeHolderRect().topLeft(), QPoint(5, 7));

  struct Step {
    const char* what;
    std::function<void()> act;
    QString text;
    int count;
    bool enabled;
  };
  const QString full(2000, 'w');
  // The steps share one text view and build on each other, so their order matters. The text goes
  // from "h" to empty, to one composed character, to 2000 letters that refuse a further "x" typed
  // or pasted, and ends at 1999.
  const Step steps[] = {
      {"one letter", [&] { QTest::keyClicks(text_, "h"); }, "h", 1, true},
      {"deleted", [&] { QTest::keyClick(text_, Qt::Key_Backspace); }, "", 0, false},
      {"a composition enables, uncounted", [&] {
         // The constructor argument is preedit text: it is shown but not committed, so text and
         // count stay empty while the button is already enabled.
         QInputMethodEvent e("ka", {});
         QApplication::sendEvent(text_, &e);
       }, "", 0, true},
      {"its commit counts", [&] {
         QInputMethodEvent e;
         e.setCommitString("か");
         QApplication::sendEvent(text_, &e);
       }, "か", 1, true},
      {"return inserts nothing", [&] { QTest::keyClick(text_, Qt::Key_Return); }, "か", 1, true},
      {"2000 pasted over it", [&] { text_->selectAll(); paste(full); }, full, 2000, true},
      {"one more typed", [&] { QTest::keyClicks(text_, "x"); }, full, 2000, true},
      {"one more pasted", [&] { paste("x"); }, full, 2000, true},
      {"backspace still works", [&] { QTest::keyClick(text_, Qt::Key_Backspace); }, QString(1999, 'w'), 1999, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // QTest sends keys straight to the widget, so the steps after Return still edit although
    // Return has ended editing.
    s.act();
    EXPECT_EQ(text_->text(), s.text);
    EXPECT_EQ(vc_->count(), s.count);
    EXPECT_EQ(vc_->countLabel()->accessibleName(), FeedbackViewController::counterText(s.count));
    EXPECT_EQ(vc_->btn()->isEnabled(), s.enabled);
  }
  EXPECT_TRUE(text_->placeHolderRect().isEmpty());
  EXPECT_FALSE(text_->isEditing()) << "return gave up the keyboard";
}

TEST_F(FeedbackScreen, SendingLogsTheTextAsTypedAndCloses) {
  // Two spaces are enough to enable the button, and they are logged untrimmed.
  QTest::keyClicks(text_, "  ");
  ASSERT_TRUE(vc_->btn()->isEnabled());
  QTest::mouseClick(vc_->btn(), Qt::LeftButton);
  // The pop finishes in the event loop, so the test waits for the controller to be destroyed
  // before looking at the stack.
  ASSERT_TRUE(processEventsUntil([&] { return vc_.isNull(); }));
  ASSERT_EQ(sent().size(), 1);
  EXPECT_EQ(sent()[0].key2, "send");
  EXPECT_EQ(sent()[0].params.value("txt").toString(), "  ");
  EXPECT_EQ(sent()[0].params.value("email").toString(), "");
  EXPECT_TRUE(vc_.isNull()) << "popped";
  EXPECT_EQ(nav_->topViewController(), root_);
}

TEST_F(FeedbackScreen, WithoutANavigationControllerItLogsAndStays) {
  FeedbackViewController loose;
  // Nothing pushes this controller, so the test asks for its view itself before using the fields.
  loose.view();
  loose.etText()->insertTyped("hello");
  // The address is logged as typed, without a format check.
  loose.email()->emailText()->insertTyped("not an address");
  loose.btnClick();
  ASSERT_EQ(sent().size(), 1);
  EXPECT_EQ(sent()[0].params.value("email").toString(), "not an address");
  // An empty message sends nothing.
  FeedbackViewController empty;
  empty.view();
  // Calling btnClick directly bypasses the disabled button, so btnClick itself has to turn down an
  // empty message. The count stays at the 1 event from above.
  empty.btnClick();
  EXPECT_EQ(sent().size(), 1);
}

// The message reaches the log server in an upload and decodes to what was typed, a
// family emoji and the record separator included.
TEST(FeedbackEndToEnd, TheMessageReachesTheLogServerIntact) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  UtilsLogic::setInitConfig(InitCofnig{QString::fromUtf8(BuildSettings::kServiceDomain), TestKeys::server().publicPem,
                                       TestKeys::app().privatePem});
  const ScopedEnvironment redirect("PELLORA_SERVICE_URL", h.service.baseUrl().toUtf8());

  // The emoji is three code points held together by two zero-width joiners, 8 UTF-16 units in all;
  // losing a joiner would split it into separate people.
  const QString message = QString::fromUtf8("Love it \U0001F468\u200D\U0001F469\u200D\U0001F467 but --*-- splits?");
  const QString address = "me@pellora.example";
  {
    platform::Window window;
    auto* nav = new ZTNavgationViewController(new platform::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    auto* vc = new FeedbackViewController;
    nav->pushViewController(vc, false);
    drainEvents();
    vc->etText()->pasteText(message);
    vc->email()->emailText()->insertTyped(address);
    vc->btnClick();
    drainEvents();
  }
  // The shared log of the tests writes at once and sends nothing: its file goes up through a
  // log of the same folder, as the shared one's upload would send it.
  QNLog uploader(QNLog::shared().cacheDir());
  uploader.uploadLog();
  using localservice::Operation;
  QJsonObject found;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& sent : h.service.requests(Operation::LogUpload)) {
          QJsonObject head;
          QList<QJsonObject> records;
          // An upload that does not parse is skipped, and the next poll scans the whole list
          // again.
          if (!localservice::DemoContent::parseUpload(sent.openedBody, &head, &records)) continue;
          for (const QJsonObject& r : records)
            if (r["key1"] == "feedback" && r["key2"] == "send") found = r;
        }
        return !found.isEmpty();
      },
      20000));
  // Compared after decoding, so the separator stored in escaped form has to come back exactly as
  // typed.
  EXPECT_EQ(found["content"].toObject()["txt"].toString(), message);
  EXPECT_EQ(found["content"].toObject()["email"].toString(), address);
}
