// The chat on screen: the bubbles and their typing animation, the guide's questions, the
// input bar's send rules, and the screen around them (the delete button, clearing, the
// events it logs, the interstitials, the keyboard, and an answer that streams in while the
// user reads further up).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

#include "Common/Extension/ZTTextView.h"
#include "Common/View/Theme.h"
#include "Core/DebugLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/ChatBot/ChatBotViewController.h"
#include "Module/ChatBot/View/ChatBotMessageCells.h"
#include "Module/ChatBot/View/ChatEditView.h"
#include "Module/ChatBot/View/ChatImages.h"
#include "Common/View/IndexTabBarView.h"
#include "Module/Index/IndexViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/Window.h"
#include "support/ChatStreams.h"
#include "support/ConfigTestSupport.h"
#include "support/DrainEvents.h"
#include "../bench/support/MainThreadProbe.h"  // the one probe of the benchmarks
#include "support/QtPrinters.h"
#include "support/Sanitizers.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"

namespace {

// Sets the loading flag, which make() is not given, so that a case can describe an answer still on
// its way.
std::shared_ptr<ChatBotMessageModel> message(MessageType type, const QString& text, bool loading = false) {
  auto m = ChatBotMessageModel::make(type, text);
  m->isLoading = loading;
  return m;
}

// ---- Cells ---------------------------------------------------------------------------

TEST(ChatCells, ConfigureSetsTheColourAndTheTypingAnimation) {
  // The colour follows the type: green for the user, the text colour for bot and guide. The typing
  // animation shows just while a message is loading and has no text yet, so "Hel" with loading
  // true shows none.
  const struct {
    MessageType type;
    QString text;
    bool loading;
    bool green;
    bool typing;
  } cases[] = {
      {MessageType::user, "hi", false, true, false},
      {MessageType::bot, "", true, false, true},
      {MessageType::bot, "", false, false, false},
      {MessageType::bot, "Hel", true, false, false},
      {MessageType::bot, "Hello", false, false, false},
      {MessageType::guide, "Hi!", false, false, false},
      {MessageType::guide, "", true, false, true},
  };
  // One cell of each kind reused for every case, as the table reuses them.
  ChatBotSendMessageTableViewCell send;
  ChatBotReciveMessageTableViewCell receive;
  ChatBotGuideMessageTableViewCell guide;
  // The casts give the list one element type, which a range-for over a braced list of different
  // pointers needs.
  for (ChatBotBaseTableViewCell* cell : {static_cast<ChatBotBaseTableViewCell*>(&send),
                                         static_cast<ChatBotBaseTableViewCell*>(&receive),
                                         static_cast<ChatBotBaseTableViewCell*>(&guide)}) {
    cell->resize(390, 100);
    // The cell has to be shown, since isVisible() is false for any child of a hidden widget.
    cell->show();
    // The order of the cases tests reuse: an empty loading message shows the animation, and the
    // next case, empty but no longer loading, has to hide it again.
    for (const auto& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 \"%2\" loading %3").arg(rawValue(c.type), c.text).arg(c.loading).toStdString());
      // Each cell class gets messages of all three types, so the colour has to come from the
      // message and not from the class of the cell.
      cell->configure(message(c.type, c.text, c.loading));
      EXPECT_EQ(cell->messageLabel()->text(), c.text);
      EXPECT_EQ(cell->messageLabel()->textColor(), c.green ? Theme::themeGreen() : Theme::textColor());
      EXPECT_EQ(cell->typingAnimationView()->isVisible(), c.typing);
      // True for the hidden cases too: the view is hidden and shown while its animation keeps
      // running.
      EXPECT_TRUE(cell->typingAnimationView()->isAnimating());
    }
  }
  // 60 frames in 2.0 seconds, that is 30 a second.
  EXPECT_EQ(receive.typingAnimationView()->animationImages().size(), 60);
  EXPECT_EQ(receive.typingAnimationView()->animationDuration(), 2.0);
}

// The chat's pictures stay drawn while anything shows them; once nothing does they go, and
// are drawn again when asked for.
TEST(ChatCells, ThePicturesNothingHoldsAreLetGoAndTheShownOnesKept) {
  // The image and the frame list are held through the test and so count as shown. Copies of a
  // QImage share its data and its cache key, which is how the checks tell a kept picture from a
  // redrawn one.
  const QImage background = ChatImages::named(QStringLiteral("chatBg"));
  const QList<QImage> frames = ChatImages::typingFrames();
  // Just the key is kept; the temporary image goes at the end of the statement, so nothing outside
  // the store holds this picture.
  const qint64 closeKey = ChatImages::named(QStringLiteral("closeCircular")).cacheKey();
  ASSERT_EQ(ChatImages::named(QStringLiteral("closeCircular")).cacheKey(), closeKey);  // kept until released
  ChatImages::releaseUnused();
  EXPECT_EQ(ChatImages::named(QStringLiteral("chatBg")).cacheKey(), background.cacheKey());
  EXPECT_EQ(ChatImages::typingFrames().first().cacheKey(), frames.first().cacheKey());
  const QImage redrawn = ChatImages::named(QStringLiteral("closeCircular"));
  // A different key shows that the picture was dropped and drawn anew, not handed out from the
  // store.
  EXPECT_NE(redrawn.cacheKey(), closeKey);
  EXPECT_FALSE(redrawn.isNull());
}

TEST(ChatCells, MessagesArePlainTextAndBubblesKeepTwentyPointsFromTheFarSide) {
  ChatBotReciveMessageTableViewCell receive;
  receive.configure(message(MessageType::bot, "<b>x</b>"));
  EXPECT_EQ(receive.messageLabel()->text(), "<b>x</b>");
  const QSizeF plain = receive.messageLabel()->sizeThatFits(300);
  // Read as markup, the text would be a single x wide. Its eight characters drawn as they stand
  // must be wider than three.
  EXPECT_GT(plain.width(), QFontMetricsF(receive.messageLabel()->font()).horizontalAdvance("x") * 3)
      << "the tags are drawn, not read";

  ChatBotSendMessageTableViewCell send;
  send.resize(390, 100);
  // 30 times 16 characters make 480, far more than one line of a 390 point row holds.
  send.configure(message(MessageType::user, QString("a long question ").repeated(30)));
  // The row's height depends on its width, so the width is set first and the height asked for
  // afterwards, as is done again for the short text below.
  send.resize(390, send.heightForWidth(390));
  EXPECT_GE(send.containerView()->geometry().left(), 20);
  EXPECT_LE(send.containerView()->geometry().left(), 20 + 60) << "a long text fills the row, less a word";
  // QRect::right() is the last column inside the rectangle, hence the + 1: the bubble ends at 370,
  // leaving 20 to the edge.
  EXPECT_EQ(send.containerView()->geometry().right() + 1, 390 - 20);
  EXPECT_GT(send.containerView()->height(), 100) << "long texts wrap";
  // The row is 25 points higher than its bubble, whatever the length of the text.
  EXPECT_EQ(send.height(), send.containerView()->height() + 25);

  // The same cell takes a short text next, so the bubble must shrink again and not keep the width
  // of the long one.
  send.configure(message(MessageType::user, "hi"));
  send.resize(390, send.heightForWidth(390));
  EXPECT_EQ(send.containerView()->geometry().right() + 1, 370) << "the user's bubble stands right";
  EXPECT_LT(send.containerView()->width(), 120);
  receive.resize(390, receive.heightForWidth(390));
  EXPECT_EQ(receive.containerView()->x(), 20) << "an answer stands left";
}

TEST(ChatCells, AGuideQuestionTapSendsItsText) {
  ChatBotGuideMessageTableViewCell guide;
  guide.configure(ChatBotMessageModel::greeting());
  guide.resize(390, guide.heightForWidth(390));
  guide.show();
  ASSERT_EQ(guide.itemViews().size(), 3);
  // Without a handler a tap does nothing.
  QTest::mouseClick(guide.itemViews()[1], Qt::LeftButton);
  // The list starts after the tap made without a handler, and the check below expects a single
  // entry, so that first tap must not be delivered late.
  QStringList sent;
  guide.didSendMsg = [&](const QString& text) { sent << text; };
  QTest::mouseClick(guide.itemViews()[1], Qt::LeftButton);
  // Index 1 is the second card, while the text keys count from 1, hence question2.
  EXPECT_EQ(sent, QStringList{localized("chat_guide_question2")});
  // The cards sit in the bubble, 13 and 17 from its sides, 20 above its bottom.
  const QRect card = guide.itemViews()[2]->geometry();
  EXPECT_EQ(card.left(), 13);
  // right() and bottom() name the last pixel inside the card, so the extra 1 is taken off to get
  // the gap itself.
  EXPECT_EQ(guide.msgBgView()->width() - card.right() - 1, 17);
  EXPECT_EQ(guide.msgBgView()->height() - card.bottom() - 1, 20);
}

TEST(ChatCells, TheHeaderShowsAtMostTwoLines) {
  ChatBotHeaderView header;
  header.resize(390, 98);
  header.show();
  EXPECT_EQ(header.titleLabel()->numberOfLines(), 2);
  EXPECT_EQ(header.titleLabel()->text(), localized("chat_welcome"));
  EXPECT_EQ(header.titleLabel()->geometry().topLeft(), QPoint(20, 10));
  // 290 wide from a left edge of 20 leaves 80 points free at the right of the title.
  EXPECT_EQ(header.titleLabel()->width(), 390 - 100);
  EXPECT_GE(header.titleLabel()->height(), 50);
}

// ---- The input bar -------------------------------------------------------------------

struct SendRecorder : ChatEditViewDelegate {
  // Keeps the texts in the order they were sent, so a test can tell nothing sent from an empty or
  // doubled message.
  QStringList sent;
  void editViewDidSend(const QString& text) override { sent << text; }
};

// A bar in a real, active window with the focus in its text view. The tests type through type(),
// then look at the bar's state and at what the recorder received.
class ChatEditViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(390, 200);
    // The window is the bar's parent and deletes it, so the plain pointer needs no clean-up.
    bar_ = new ChatEditView(&window_);
    bar_->setGeometry(0, 80, 390, 120);
    bar_->delegate = &recorder_;
    window_.show();
    window_.activateWindow();
    // A widget reports hasFocus() just while its window is the active one, so the window is
    // activated explicitly before the text view takes the focus.
    QApplication::setActiveWindow(&window_);
    bar_->textView()->setFocus();
    drainEvents();
  }
  // Commits `text` as typing does, or only composes it (an input method's marked text).
  void type(const QString& text, bool composing) {
    if (text.isEmpty()) return;
    if (composing) {
      // An event with preedit text and no commit string: the letters are shown as being composed
      // but do not enter the document.
      QInputMethodEvent e(text, {});
      QApplication::sendEvent(bar_->textView(), &e);
    } else {
      bar_->textView()->insertPlainText(text);
    }
  }
  QWidget window_;
  ChatEditView* bar_ = nullptr;
  SendRecorder recorder_;
};

// A text goes out when it is committed and the bar is enabled, by either way of sending. Spaces
// count as text, so "   " is sent untrimmed, while "ni" still being composed is not.
TEST_F(ChatEditViewTest, SendsTheCommittedTextByReturnOrButton) {
  const struct {
    const char* name;
    QString text;
    bool composing;
    bool enabled;
    bool returnKey;
    bool sends;
  } cases[] = {
      {"empty, button", "", false, true, false, false},
      {"empty, return", "", false, true, true, false},
      {"spaces, button", "   ", false, true, false, true},
      {"spaces, return", "   ", false, true, true, true},
      {"text, button", "hi", false, true, false, true},
      {"text, return", "hi", false, true, true, true},
      {"composing only, button", "ni", true, true, false, false},
      {"composing only, return", "ni", true, true, true, false},
      {"text while disabled, button", "hi", false, false, false, false},
      {"text while disabled, return", "hi", false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar_->textView()->clear();
    // clear() empties the document; a composition left from the case before is ended by this empty
    // input method event.
    QInputMethodEvent reset(QString(), {});
    QApplication::sendEvent(bar_->textView(), &reset);
    // The return key cases take the focus away, so it is given back for the next round.
    bar_->textView()->setFocus();
    recorder_.sent.clear();
    // Set before typing, so the button's state afterwards reflects both the flag and the new text.
    bar_->isEnabled = c.enabled;
    type(c.text, c.composing);
    const bool committed = !c.text.isEmpty() && !c.composing;
    EXPECT_EQ(bar_->sendButton()->isEnabled(), committed && c.enabled);
    if (c.returnKey)
      QTest::keyClick(bar_->textView(), Qt::Key_Return);
    else
      bar_->onSend();  // the button's action; a disabled button takes no click
    EXPECT_EQ(recorder_.sent, c.sends ? QStringList{c.text} : QStringList{});
    EXPECT_FALSE(bar_->committedText().contains('\n')) << "the return key is never inserted";
    // After a send the field is empty, and composed letters do not count as committed. So "hi"
    // typed while disabled is still "hi" here, and "ni" being composed reads as empty.
    EXPECT_EQ(bar_->committedText(), c.sends || c.composing ? QString() : c.text) << "a text not sent stays";
    if (c.sends) {
      EXPECT_FALSE(bar_->sendButton()->isEnabled());
    }
    // This holds for return keys that send nothing as well, such as the one pressed in an empty
    // field.
    EXPECT_EQ(bar_->textView()->hasFocus(), !c.returnKey) << "the return key puts the keyboard away";
  }
}

TEST_F(ChatEditViewTest, ThePlaceholderAndReEnabling) {
  EXPECT_TRUE(bar_->placeholderLabel()->isHidden()) << "hidden while editing";
  // Editing ends with the field empty, which is when the placeholder may show.
  bar_->textView()->clearFocus();
  EXPECT_FALSE(bar_->placeholderLabel()->isHidden());
  EXPECT_EQ(bar_->placeholderLabel()->text(), localized("chat_input_placeholder"));
  EXPECT_GT(bar_->placeholderLabel()->width(), 0);
  bar_->textView()->setFocus();
  // Typed while an answer comes in: the button stays off until the screen turns it on.
  bar_->isEnabled = false;
  type("next", false);
  EXPECT_FALSE(bar_->sendButton()->isEnabled());
  // Called directly, past the disabled button, to show that the bar itself refuses while isEnabled
  // is false.
  bar_->onSend();
  EXPECT_TRUE(recorder_.sent.isEmpty());
  bar_->textView()->clearFocus();
  EXPECT_TRUE(bar_->placeholderLabel()->isHidden()) << "text is there";
  // Pasted line feeds are kept.
  bar_->textView()->setFocus();
  // Inserted text keeps its line feed, unlike a pressed return key, which sends.
  bar_->textView()->insertPlainText("\nmore");
  EXPECT_EQ(bar_->committedText(), "next\nmore");
  bar_->isEnabled = true;
  // The text refused earlier is still in the field and goes out now, with both of its lines.
  bar_->onSend();
  EXPECT_EQ(recorder_.sent, QStringList{"next\nmore"});
  // The field is empty after the send but still has the focus, so the placeholder stays away.
  EXPECT_TRUE(bar_->placeholderLabel()->isHidden()) << "not shown again until editing ends";
}

// The placeholder shows inside the styled text view, not only counts as shown.
TEST(ChatEditViewLook, ThePlaceholderIsDrawnInTheEmptyTextView) {
  QWidget window;
  window.resize(390, 120);
  auto* bar = new ChatEditView(&window);
  bar->setGeometry(0, 0, 390, 120);
  window.show();
  drainEvents();
  const QImage image = window.grab().toImage();
  // The label's geometry is relative to the text view's viewport, while the picture is of the
  // whole window, so it is moved by the viewport's position in the window.
  const QRect label = bar->placeholderLabel()->geometry().translated(bar->textView()->viewport()->mapTo(&window, QPoint()));
  // Counts the pixels in the label's area brighter than grey 80 of 255. The text is found by being
  // lit, so a label that is visible but covered or drawn dark fails.
  int lit = 0;
  for (int y = label.top(); y <= label.bottom(); ++y)
    for (int x = label.left(); x <= label.right(); ++x)
      if (qGray(image.pixel(x, y)) > 80) ++lit;
  EXPECT_GT(lit, 50);
}

// ---- The screen ----------------------------------------------------------------------

// The folders and settings of the test's own, the trace kept quiet, and the window the
// chat is opened in, taken down before the rest.
class ChatFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Folders and defaults both move into the temporary directory, so no conversation or setting
    // from elsewhere is read, and none written here is left behind.
    platform::Folders::setRootForTesting(dir_.path());
    platform::UserDefaults::resetStandardForTesting(dir_.path() + "/defaults.json");
    setDebugSinkForTesting([](const QString&) {});
  }
  void TearDown() override {
    // The window goes first and its deferred deletions are run before anything is restored, so
    // whatever the screens do on their way out still meets the test's folders, settings and quiet
    // trace.
    window_.reset();
    drainEvents();
    // indexVC is not part of the fixture and would outlast the test, so it is cleared once the
    // screens are gone.
    indexVC = nullptr;
    setDebugSinkForTesting(nullptr);
    platform::UserDefaults::resetStandardForTesting();
    platform::Folders::setRootForTesting({});
  }

  QTemporaryDir dir_;
  std::unique_ptr<platform::Window> window_;
};

class ChatScreenTest : public ChatFolderFixture {
 protected:
  // A stored conversation of `count` messages, user and bot in turn.
  void store(int count) {
    ChatBotViewModel vm;
    // A new view model may already hold messages, a greeting or an earlier conversation, and these
    // must not be stored along with the new ones.
    vm.messageList.clear();
    // Even numbers are the user's, odd ones the bot's. The text repeats one to three times
    // (message 4 twice, as 4 % 3 + 1 is 2), so rows differ in length.
    for (int i = 0; i < count; ++i)
      vm.messageList << message(i % 2 ? MessageType::bot : MessageType::user,
                                QStringLiteral("message %1 ").arg(i).repeated(i % 3 + 1));
    // With a count of 0 nothing is written, so a file from before would stay; the caller has to
    // remove it.
    if (count > 0) vm.saveStore();
  }
  // The chat presented over `root` (a plain screen, or the main screen), loaded and shown.
  ChatBotViewController* open(platform::ViewController* root = nullptr) {
    window_ = std::make_unique<platform::Window>();
    root_ = root ? root : new platform::ViewController;
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    // The keyboard cases depend on the text view's focus, which needs an active window.
    QApplication::setActiveWindow(window_.get());
    auto* chat = new ChatBotViewController;
    root_->present(chat, false);
    // This second counts as time the chat is open, which a test of the logged duration has to
    // allow for.
    time_.scheduler.advance(1000);
    drainEvents();
    return chat;
  }
  int interstitials() {
    int n = 0;
    // A request for an interstitial is seen by its logged trigger event with the action
    // "impression"; no advertisement needs to load.
    for (const LoggedEvent& e : events_.named("mediation", "trigger"))
      if (e.params.value("action") == "impression") ++n;
    return n;
  }
  void settle() {
    time_.scheduler.advance(1000);
    drainEvents();
  }
  // Presentations animate on the real clock; view animations on the virtual one.
  bool waitUntil(const std::function<bool()>& done) {
    // Each check first moves the virtual clock by 16 ms, about one frame, while the event loop
    // lets real time pass. Both kinds of animation thus advance until the condition holds.
    const bool held = processEventsUntil([&] {
      time_.scheduler.advance(16);
      return done();
    });
    // Run whatever the outcome, so that screens due for deletion are gone when the caller goes on.
    drainEvents();
    return held;
  }

  // These members are destroyed before the base's window_, but TearDown runs earlier still and
  // closes the window while the clock, the recorder and the streams exist.
  platform::ScopedVirtualTime time_;
  EventLogRecorder events_;
  ChatStreams streams_;
  platform::ViewController* root_ = nullptr;
};

TEST_F(ChatScreenTest, TheDeleteButtonFollowsTheConversation) {
  for (int stored : {0, 1, 2}) {
    SCOPED_TRACE(stored);
    store(stored);
    ChatBotViewController* chat = open();
    EXPECT_EQ(chat->deleteButton()->isHidden(), stored < 2);
    // With nothing stored the one row is the greeting; otherwise the rows are the stored messages
    // and no greeting is added.
    EXPECT_EQ(chat->tableView()->numberOfItemsInSection(0), stored == 0 ? 1 : stored);
    window_.reset();
    drainEvents();
    // Takes the conversation away before the next round. After the last round no file remains, so
    // the chat opened below starts from the greeting alone.
    QFile::remove(ChatBotViewModel().dbJSONURL());
  }
  ChatBotViewController* chat = open();
  ASSERT_TRUE(chat->deleteButton()->isHidden());
  chat->editViewDidSend("Why?");
  EXPECT_FALSE(chat->deleteButton()->isHidden()) << "the first question shows it";
  EXPECT_FALSE(chat->deleteButton()->isEnabled()) << "not while the answer comes";
  EXPECT_FALSE(chat->editView()->isEnabled);
  // One piece of the stream: a JSON object whose data is the text, ended by an empty line.
  streams_.piece("{\"data\":\"Because.\"}\n\n");
  streams_.end();
  EXPECT_TRUE(chat->deleteButton()->isEnabled());
  EXPECT_TRUE(chat->editView()->isEnabled);
  // The greeting, the question and the answer make three rows.
  EXPECT_EQ(chat->tableView()->numberOfItemsInSection(0), 3);
}

TEST_F(ChatScreenTest, ClearingAsksFirstAndLeavesOneGreeting) {
  store(4);
  ChatBotViewController* chat = open();
  const QString file = chat->viewModel()->dbJSONURL();
  // The file's bytes are kept to compare after the cancelled alert, when the stored conversation
  // must be unchanged.
  const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();

  chat->onDelete();
  // The alert is presented with an animation, so it is waited for before it is looked up.
  ASSERT_TRUE(waitUntil([&] { return chat->presentedViewController(); }));
  auto* alert = dynamic_cast<platform::AlertController*>(chat->presentedViewController());
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->actions().size(), 2);
  EXPECT_EQ(alert->title(), localized("chat_delete_title"));
  EXPECT_EQ(alert->message(), localized("chat_delete_message"));
  EXPECT_EQ(alert->actions()[0].title, localized("cancel"));
  EXPECT_EQ(alert->actions()[1].title, localized("delete"));
  // Action 0 is cancel: the four messages, the button and the file stay as they were.
  alert->pressAction(0);
  ASSERT_TRUE(waitUntil([&] { return !chat->presentedViewController(); }));
  EXPECT_EQ(chat->viewModel()->messageList.size(), 4);
  EXPECT_FALSE(chat->deleteButton()->isHidden());
  EXPECT_EQ([&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }(), before);

  chat->onDelete();
  ASSERT_TRUE(waitUntil([&] { return chat->presentedViewController(); }));
  // The first alert has been dismissed, so its pointer is not used again and the new one is looked
  // up.
  alert = dynamic_cast<platform::AlertController*>(chat->presentedViewController());
  ASSERT_TRUE(alert);
  alert->pressAction(1);
  ASSERT_TRUE(waitUntil([&] { return chat->deleteButton()->isHidden(); }));
  ASSERT_EQ(chat->viewModel()->messageList.size(), 1);
  EXPECT_EQ(chat->viewModel()->messageList[0]->type, MessageType::guide);
  EXPECT_EQ(chat->tableView()->numberOfItemsInSection(0), 1);
  EXPECT_TRUE(chat->deleteButton()->isHidden());
  // A second view model starts from storage, so the clearing has to have reached that and not just
  // the list on screen.
  ChatBotViewModel reread;
  ASSERT_EQ(reread.messageList.size(), 1);
  EXPECT_EQ(reread.messageList[0]->type, MessageType::guide);
}

TEST_F(ChatScreenTest, TheOpeningEventCarriesTheGenderKeyAndOccupation) {
  // The saved number selects the key that is logged: 0 gives male, 2 nonBinary. Without a saved
  // number, or with one out of range such as 7, the key is empty and the event is still logged.
  const struct {
    qint64 gender;  // -1: none saved
    QString occupation;
    QString key;
  } cases[] = {{-1, "", ""}, {2, "designer", "nonBinary"}, {0, "", "male"}, {3, "", "perfer_not_to_say"}, {7, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gender);
    auto& defaults = platform::UserDefaults::standard();
    if (c.gender >= 0) defaults.set("gender_index", c.gender); else defaults.remove("gender_index");
    defaults.set("occupation", c.occupation);
    // The recorder gathers over all cases, so the new event is found as the one added to the count
    // before opening.
    const size_t before = events_.named("chatbot", "show").size();
    open();
    const auto shows = events_.named("chatbot", "show");
    ASSERT_EQ(shows.size(), before + 1);
    EXPECT_EQ(shows.back().params.value("user_gender").toString(), c.key);
    EXPECT_EQ(shows.back().params.value("user_occupation").toString(), c.occupation);
    window_.reset();
    drainEvents();
  }
}

TEST_F(ChatScreenTest, ClosingLogsTheAskCountAndTheTimeOpen) {
  ChatBotViewController* chat = open();
  time_.scheduler.advance(2500 - 1000);  // opening took one virtual second already
  // A QPointer turns null when the screen is deleted, so the wait below can watch for that without
  // touching freed memory.
  QPointer<ChatBotViewController> alive(chat);
  chat->onClose();
  // Read straight after onClose(), with no wait: the event is logged as the close begins, not when
  // the screen has gone.
  const auto closes = events_.named("chatbot_close", "click");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].params.value("user_ask_count").toString(), "0");
  EXPECT_EQ(closes[0].params.value("duration").toString(), "2500ms");
  EXPECT_TRUE(waitUntil([&] { return !alive; })) << "the screen goes with its dismissal";
}

TEST_F(ChatScreenTest, TheMainScreensChatItemOpensTheChatFullScreenWithACrossDissolve) {
  window_ = std::make_unique<platform::Window>();
  auto* main = new IndexViewController;
  window_->setRootViewController(main);
  window_->makeKeyAndVisible();
  drainEvents();
  ASSERT_TRUE(main->tabBarView());
  // Goes through the tab bar's own handler, as a tap on the chat item does.
  main->tabBarView()->onTab(main->tabBarView()->chartItem());
  ASSERT_TRUE(waitUntil([&] { return main->presentedViewController(); }));
  auto* nav = dynamic_cast<platform::NavigationController*>(main->presentedViewController());
  ASSERT_TRUE(nav);
  // The styles are checked on the navigation controller, since that is what the main screen
  // presents; the chat is the first screen inside it.
  EXPECT_EQ(nav->modalPresentationStyle(), platform::ModalPresentationStyle::FullScreen);
  EXPECT_EQ(nav->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
  ASSERT_FALSE(nav->viewControllers().isEmpty());
  EXPECT_TRUE(dynamic_cast<ChatBotViewController*>(nav->viewControllers().first()));
}

TEST_F(ChatScreenTest, ClosingMidAnswerDropsItAndWhatStillArrivesReachesNothing) {
  store(2);
  ChatBotViewController* chat = open();
  chat->editViewDidSend("Tell me");
  streams_.piece("{\"data\":\"Hello\"}\n\n");
  // Holding the task here keeps it alive past the screen, so its cancel count can still be read.
  const std::shared_ptr<ChatFakeTask> task = streams_.sent.last().task;
  QPointer<ChatBotViewController> alive(chat);
  chat->onClose();
  ASSERT_TRUE(waitUntil([&] { return !alive; }));
  EXPECT_EQ(task->cancels, 1);
  // The rest of the answer arrives with the screen already deleted, so a handler still bound to it
  // would be called on freed memory.
  streams_.piece("{\"data\":\" more\"}\n\n");
  streams_.end();
  ChatBotViewModel reread;
  // The two are the messages stored at the start.
  EXPECT_EQ(reread.messageList.size(), 2) << "neither the question nor its half answer was written";
}

TEST_F(ChatScreenTest, InterstitialsAtOpeningAndAfterTheScreenGoesOnlyWithTheMainScreen) {
  // The main screen's own new-user interstitial is not the chat's to count.
  platform::UserDefaults::standard().set("shouldShowInterNew", false);
  for (bool withMain : {false, true}) {
    SCOPED_TRACE(withMain);
    // Events add up over both rounds, so each round compares with its own starting count.
    const int before = interstitials();
    ChatBotViewController* chat = open(withMain ? new IndexViewController : nullptr);
    EXPECT_EQ(interstitials(), before + 1) << "at opening";
    QPointer<ChatBotViewController> alive(chat);
    chat->onClose();
    // The second request comes when the screen is gone, so it is counted after the deletion and
    // not right after onClose().
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    // One in total over a plain screen, two over the main screen.
    EXPECT_EQ(interstitials(), before + (withMain ? 2 : 1)) << "after it is gone";
    window_.reset();
    drainEvents();
  }
}

TEST_F(ChatScreenTest, TheInputBarFollowsTheKeyboard) {
  const qreal extra = UtilsStore::bottomExtraHeight();
  ASSERT_EQ(extra, 20) << "the default phone has a bottom inset";
  // The table rests 120 points above the view's bottom: 100 for the bar and 20 for the inset.
  const qreal rest = -(100 + extra);
  const int height = 844;
  // Offsets are negative upwards. For a keyboard of 336 the bar moves by 20 - 336 = -316 and the
  // table ends at -316 - 120 = -436. An overlap of 20 or less moves nothing, nor does a keyboard
  // shown while the bar has no focus.
  const struct {
    const char* name;
    bool focused;
    qreal overlap;  // of the keyboard over the view; < 0: no frame in the notification
    qreal edit;
    qreal table;
  } cases[] = {
      {"a keyboard of 336", true, 336, extra - 336, extra - 336 - 100 - extra},
      {"overlap of exactly the extra", true, extra, 0, rest},
      {"overlap below the extra", true, 10, 0, rest},
      {"not editing", false, 336, 0, rest},
      {"no frame", true, -1, 0, rest},
  };
  ChatBotViewController* chat = open();
  ASSERT_EQ(chat->view()->height(), height);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.focused)
      chat->editView()->textView()->setFocus();
    else
      chat->editView()->textView()->clearFocus();
    if (c.overlap >= 0) {
      // The frame lies at the bottom of the view: an overlap of 336 puts its top at 844 - 336 =
      // 508.
      platform::Keyboard::postWillShow(QRectF(0, height - c.overlap, 390, c.overlap));
    } else {
      // Carries the animation's duration but no frame, and the screen has to stay at rest.
      platform::NotificationCenter::defaultCenter().post(platform::Notifications::kKeyboardWillShow, nullptr,
                                                         {{platform::Notifications::kKeyboardAnimationDurationUserInfoKey, 0.25}});
    }
    settle();
    EXPECT_EQ(chat->editViewBottomOffset(), c.edit);
    EXPECT_EQ(chat->tableViewBottomOffset(), c.table);
    // For the keyboard of 336 the bar ends at 844 - 316 = 528, 20 below the keyboard's top, so its
    // inset part lies behind the keyboard.
    EXPECT_EQ(chat->editView()->geometry().bottom() + 1, height + int(c.edit));
    EXPECT_EQ(chat->editView()->y(), chat->tableView()->geometry().bottom() + 1) << "the table ends on the bar";
    // Put away by a tap on a bubble: back to rest, even though the tap took the focus first.
    ASSERT_FALSE(chat->tableView()->visibleCells().isEmpty());
    // The tap clears the focus before the hide notification is posted, so the way back to rest
    // cannot depend on the text view still being edited.
    QTest::mouseClick(chat->tableView()->visibleCells().first(), Qt::LeftButton);
    EXPECT_FALSE(chat->editView()->textView()->hasFocus());
    platform::Keyboard::postWillHide(QRectF(0, height, 390, 336));
    settle();
    EXPECT_EQ(chat->editViewBottomOffset(), 0);
    EXPECT_EQ(chat->tableViewBottomOffset(), rest);
    // The remembered keyboard position is cleared as well, so the next case does not start from
    // the last one's.
    EXPECT_FALSE(chat->keyboardY);
  }
}

TEST_F(ChatScreenTest, TheStreamedAnswerGrowsInItsRowAndLeavesAReaderAboveInPlace) {
  store(40);
  ChatBotViewController* chat = open();
  platform::CollectionView* table = chat->tableView();
  chat->editViewDidSend("Tell me more");
  // 40 stored messages take rows 0 to 39, the question row 40 and its answer row 41, which makes
  // 42.
  const platform::IndexPath last{0, 41};
  ASSERT_EQ(table->numberOfItemsInSection(0), 42);
  // The same cell pointer is used for the checks that follow, so the text must appear in the row
  // already shown and not in a new cell.
  auto* cell = dynamic_cast<ChatBotReciveMessageTableViewCell*>(table->cellForItem(last));
  ASSERT_TRUE(cell) << "the answer's row is shown at the bottom";
  EXPECT_TRUE(cell->typingAnimationView()->isVisible());

  streams_.piece("{\"data\":\"Once upon a time\"}\n\n");
  EXPECT_EQ(cell->messageLabel()->text(), "Once upon a time");
  EXPECT_FALSE(cell->typingAnimationView()->isVisible());
  const qreal bottom = table->contentOffset().y();
  // 60 times 7 characters add 420 to the answer, enough to wrap over several lines and make the
  // row grow.
  streams_.piece(QByteArray("{\"data\":\"") + QByteArray(" and on").repeated(60) + "\"}\n\n");
  EXPECT_GT(table->contentOffset().y(), bottom) << "the longer answer is kept in view";
  const auto frame = table->layoutAttributesForItem(last);
  ASSERT_TRUE(frame);
  EXPECT_NEAR(frame->frame.bottom(), table->contentOffset().y() + table->height(), 1) << "its row at the bottom";
  // The row has exactly the height the cell asks for with its present text, so the layout was
  // renewed along with the label.
  EXPECT_EQ(frame->frame.height(), cell->heightForWidth(table->width()));

  // The user reads further up: more text does not move the table.
  table->setContentOffset({0, 0});
  // Lays the table out at its top before the next piece comes, so the answer's row is out of view
  // by then.
  table->layoutIfNeeded();
  streams_.piece("{\"data\":\" The end.\"}\n\n");
  EXPECT_EQ(table->contentOffset().y(), 0);
  streams_.end();
  // The message collects all the pieces, including the one that came while its row was out of
  // view.
  EXPECT_EQ(chat->viewModel()->messageList.last()->message, "Once upon a time" + QString(" and on").repeated(60) + " The end.");
  table->scrollToItem(last, platform::CollectionView::ScrollBottom, false);
  // Looked up again: after scrolling away and back the row may be shown by another cell than
  // before.
  auto* shown = dynamic_cast<ChatBotReciveMessageTableViewCell*>(table->cellForItem(last));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->messageLabel()->text(), chat->viewModel()->messageList.last()->message)
      << "the row is filled from the message when next shown";
}

// The chat opened again, as the main screen's chat item opens it (its screen laid out
// before it is shown), shows its latest messages: the last row ends at the table's bottom.
TEST_F(ChatScreenTest, AReopenedChatOpensAtItsLatestMessages) {
  const struct {
    const char* name;
    int stored;
    QString lastAnswer;  // replaces the last message's text when given
  } cases[] = {{"a few short messages", 6, {}},
               {"a long conversation", 40, {}},
               {"a long answer last, as one cut off by a close", 9, QString("and then ").repeated(80)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.stored);
    if (!c.lastAnswer.isEmpty()) {
      // The view model reads what store() has just written, so changing its last message and
      // saving replaces that text alone.
      ChatBotViewModel vm;
      vm.messageList.last()->message = c.lastAnswer;
      vm.saveStore();
    }
    window_ = std::make_unique<platform::Window>();
    auto* main = new IndexViewController;
    window_->setRootViewController(main);
    window_->makeKeyAndVisible();
    drainEvents();
    main->tabBarView()->onTab(main->tabBarView()->chartItem());
    ASSERT_TRUE(waitUntil([&] { return main->presentedViewController(); }));
    auto* nav = dynamic_cast<platform::NavigationController*>(main->presentedViewController());
    ASSERT_TRUE(nav);
    auto* chat = dynamic_cast<ChatBotViewController*>(nav->viewControllers().first());
    ASSERT_TRUE(chat);
    // The offsets are checked once the presentation is over, when the table has its final size.
    ASSERT_TRUE(waitUntil([&] { return !nav->isBeingPresented(); }));
    platform::CollectionView* table = chat->tableView();
    const int rows = table->numberOfItemsInSection(0);
    ASSERT_EQ(rows, c.stored);
    const auto last = table->layoutAttributesForItem({0, rows - 1});
    ASSERT_TRUE(last);
    // The last row's end is compared with the lower edge of what is shown, offset plus height, to
    // within one point.
    EXPECT_NEAR(last->frame.bottom(), table->contentOffset().y() + table->height(), 1);
    // The table also stands as far down as it can go, so nothing lies below the last row shown.
    EXPECT_EQ(table->contentOffset(), table->maximumContentOffset());
    window_.reset();
    drainEvents();
  }
}

}  // namespace

// ---- Against the local service -------------------------------------------------------

class ChatScreenServiceTest : public ChatFolderFixture {
 protected:
  void SetUp() override {
    // Without a running service the set-up ends here, before the folders are changed.
    ASSERT_TRUE(h_.started);
    ChatFolderFixture::SetUp();
  }
  // There is no virtual clock in this fixture: the replies come over a real connection, so the
  // chat is waited for by running the event loop.
  ChatBotViewController* open() {
    window_ = std::make_unique<platform::Window>();
    auto* root = new platform::ViewController;
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    auto* chat = new ChatBotViewController;
    root->present(chat, false);
    processEventsUntil([&] { return chat->tableView()->isVisible(); });
    drainEvents();
    return chat;
  }

  ServiceHarness h_;
  // Declared after h_, because its initial value asks the harness for the service's address.
  ServiceRedirect redirect_{h_.service.baseUrl()};
};

// An answer of one word of a megabyte is received, shown and stored while the main thread
// keeps turning: laid out whole, the word froze it for a minute and a half.
TEST_F(ChatScreenServiceTest, AnAnswerOfOneWordOfAMegabyteNeverHoldsTheMainThread) {
  // A million letters in one plain block: a megabyte, within what a chat answer may be.
  QString word;
  word.reserve(1000000);
  while (word.size() < 1000000) word += QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  // The loop adds 26 letters at a time and stops at 1000012, so the last 12 are cut to reach a
  // million exactly.
  word.truncate(1000000);
  h_.service.scriptNext(localservice::Operation::Chat, localservice::Reply::standard().plain().withPieces({word}));
  ChatBotViewController* chat = open();

  // The main thread's own CPU time is measured: a machine busy with other work only makes
  // it wait for a processor.
  MainThreadProbe probe;
  // Sent with the probe already running, so receiving, storing and laying out the answer are all
  // measured.
  chat->editViewDidSend("One long word, please");
  // currentModel is set while an answer is coming in; its becoming empty marks the end.
  ASSERT_TRUE(processEventsUntil([&] { return !chat->viewModel()->currentModel; }, 60000));
  // The answer's row comes into view and is painted.
  chat->tableView()->layoutIfNeeded();
  // repaint() paints at once instead of queuing, which puts the drawing of the word within the
  // measured time.
  window_->repaint();
  drainEvents();
  probe.stop();
  // The limit is 100 ms of CPU time for one stretch, multiplied for sanitizer builds, which run
  // slower. The message prints the elapsed time of the longest gap, which may be larger on a busy
  // machine.
  EXPECT_LT(probe.longestCpuMs(), 100 * Sanitizers::kSlowdown) << "the longest stretch took " << probe.longestGapMs() << " ms";

  const auto& list = chat->viewModel()->messageList;
  ASSERT_FALSE(list.isEmpty());
  EXPECT_EQ(list.last()->message, word) << "the answer is kept whole";
  const int row = chat->tableView()->numberOfItemsInSection(0) - 1;
  auto* cell = dynamic_cast<ChatBotBaseTableViewCell*>(chat->tableView()->cellForItem({0, row}));
  ASSERT_TRUE(cell);
  // The label still gives back the whole word, so the time was not saved by cutting the text.
  EXPECT_EQ(cell->messageLabel()->text(), word);
}
