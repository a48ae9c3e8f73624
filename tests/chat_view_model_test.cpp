// The chat's logic: questions accepted or ignored, pieces of the stream applied exactly when
// the text received ends a block, how an answer ends (cleanly, with an error, or with the
// screen gone), and the real stream of the local service.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "API/API.h"
#include "Common/Utils/UtilsScore.h"
#include "Core/DebugLog.h"
#include "Core/DeviceIdentity.h"
#include "Core/Localized.h"
#include "Module/ChatBot/ViewModel/ChatBotViewModel.h"
#include "QN/AppConfigMgr.h"
#include "envelope/Envelope.h"
#include "localservice/DemoContent.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "support/ChatStreams.h"
#include "support/ConfigTestSupport.h"
#include "support/DrainEvents.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"
#include "support/TestKeys.h"

namespace {

using localservice::Operation;
using localservice::Reply;
using platform::UrlError;

// A file that cannot be opened, text that is not JSON and an object without messageList all give
// an empty array, so an empty result does not say which of them happened.
QJsonArray storedMessages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object().value("messageList").toArray();
}

// What the screen would hear, in order, with the answer's text at each refresh.
class RecordingDelegate : public ChatBotViewModelDelegate {
 public:
  // Only a reference is kept. calls and answers belong to the delegate itself, so tests may still
  // read them after the view model has been destroyed.
  explicit RecordingDelegate(ChatBotViewModel& vm) : vm_(vm) {}
  void messageListDidChange() override { calls << "list"; }
  void lastMessageDidChange() override {
    calls << "last";
    answers << (vm_.currentModel ? vm_.currentModel->message : QStringLiteral("<none>"));
  }
  void showLoading() override { calls << "show"; }
  void hideLoading() override { calls << "hide"; }

  QStringList calls;
  QStringList answers;

 private:
  ChatBotViewModel& vm_;
};

const UrlError kLost{UrlError::NetworkConnectionLost, "The network connection was lost."};

// A view model on a conversation of a temporary folder, heard by a recording delegate.
class ChatViewModelFixture : public ::testing::Test {
 protected:
  // The view model comes before the delegate, which needs a reference to it. Debug output goes to
  // an empty sink for the length of each test.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    setDebugSinkForTesting([](const QString&) {});
    vm_ = std::make_unique<ChatBotViewModel>(dir_.path() + "/chat");
    delegate_ = std::make_unique<RecordingDelegate>(*vm_);
    vm_->delegate = delegate_.get();
  }
  // The view model must go first, while the delegate, the folder and a derived fixture's members
  // are all still alive. Left to the destructors, the delegate would be destroyed before it, since
  // members go in reverse order of declaration.
  void TearDown() override {
    vm_.reset();
    setDebugSinkForTesting(nullptr);
  }

  QTemporaryDir dir_;
  std::unique_ptr<ChatBotViewModel> vm_;
  std::unique_ptr<RecordingDelegate> delegate_;
};

class ChatViewModelTest : public ChatViewModelFixture {
 protected:
  // Reads the list rather than currentModel, so it still works once the answer has ended and
  // currentModel is null.
  QString answer() const { return vm_->messageList.last()->message; }
  QString timedOut() const { return localized("request_timed_out"); }

  // As a member it is in place before SetUp builds the view model, and it is still there when
  // TearDown destroys it.
  ChatStreams streams_;
};

TEST_F(ChatViewModelTest, AQuestionIsSentWithItsFourFieldsAndTheAnswerStartsLoading) {
  vm_->send("Why is the sky blue?");
  ASSERT_EQ(streams_.sent.size(), 1);
  EXPECT_EQ(streams_.sent[0].url, API(API::chatBot).rawValue());
  EXPECT_TRUE(streams_.sent[0].url.contains("/i4/aichat_question_stream/"));
  // The key "queststion" is spelled this way in the request itself. The service test below expects
  // the same spelling, so changing it here alone breaks the match.
  EXPECT_EQ(streams_.sent[0].parameters, (QMap<QString, QString>{{"language", "en"},
                                                                  {"question_type", "1"},
                                                                  {"device_id", deviceId()},
                                                                  {"queststion", "Why is the sky blue?"}}));
  EXPECT_EQ(streams_.sent[0].handler, vm_->dataStreamHandler);
  // A new conversation already holds one message, so the question is at index 1 and the empty
  // answer at index 2.
  ASSERT_EQ(vm_->messageList.size(), 3);
  EXPECT_EQ(vm_->messageList[1]->type, MessageType::user);
  EXPECT_EQ(vm_->messageList[1]->message, "Why is the sky blue?");
  // The list and currentModel share one object: text added to the current answer is at once the
  // text of the last row.
  EXPECT_EQ(vm_->messageList[2], vm_->currentModel);
  EXPECT_EQ(vm_->currentModel->type, MessageType::bot);
  EXPECT_TRUE(vm_->currentModel->isLoading);
  EXPECT_TRUE(vm_->currentModel->message.isEmpty());
  EXPECT_EQ(delegate_->calls, QStringList({"list", "show"}));
  EXPECT_EQ(vm_->askCount, 1);
  EXPECT_FALSE(QFile::exists(vm_->dbJSONURL())) << "nothing is written before the answer ends";
}

TEST_F(ChatViewModelTest, OnlyNonEmptyQuestionsWhileIdleAreAccepted) {
  vm_->send("");
  EXPECT_TRUE(streams_.sent.isEmpty());
  EXPECT_EQ(vm_->askCount, 0);
  // The one message left is the one the conversation starts with.
  EXPECT_EQ(vm_->messageList.size(), 1);

  // Spaces count as a question and are sent untrimmed; only the empty string is turned away.
  vm_->send("   ");
  ASSERT_EQ(streams_.sent.size(), 1);
  EXPECT_EQ(streams_.sent[0].parameters["queststion"], "   ");
  EXPECT_EQ(vm_->messageList[1]->message, "   ");

  // A question during an answer leaves no trace: no request, no message, no count. Ending the
  // stream below is what lets the next one in.
  vm_->send("another, during the answer");
  EXPECT_EQ(streams_.sent.size(), 1);
  EXPECT_EQ(vm_->askCount, 1);
  EXPECT_EQ(vm_->messageList.size(), 3);

  streams_.end();
  vm_->send("next");
  EXPECT_EQ(streams_.sent.size(), 2);
  EXPECT_EQ(vm_->askCount, 2);
}

// The answer after each piece, piece by piece; the screen hears of it only when the text
// received ends a block.
TEST_F(ChatViewModelTest, PiecesApplyWhenTheTextReceivedEndsABlock) {
  const QByteArray sealedA = sealEnvelopeUtf8(R"({"code":1,"data":"sealed "})", TestKeys::app().publicPem) + "\n\n";
  // Sealing uses the public key passed to it, but opening needs the installed keys, so they must
  // be in place before the first sealed piece is fed.
  TestKeys::installAppKeys();
  // after holds one entry for each piece. In "two blocks, the second cut" the first piece contains
  // a whole block, yet the text received ends in {"da, so nothing is applied; the second piece
  // completes it and both blocks land together as "ab". In the last row the line feeds inside the
  // text are JSON escapes, not raw line feeds, so they do not end the block early.
  const struct {
    const char* name;
    QList<QByteArray> pieces;
    QStringList after;
  } cases[] = {
      {"a block cut in two", {R"({"data":"Hel)", "lo\"}\n\n"}, {"", "Hello"}},
      {"two blocks, the second cut", {"{\"data\":\"a\"}\n\n{\"da", "ta\":\"b\"}\n\n"}, {"", "ab"}},
      {"a sealed and a plain block in one piece", {sealedA + "{\"code\":7,\"data\":\"plain\"}\n\n"}, {"sealed plain"}},
      {"code alone", {"{\"code\":1}\n\n"}, {""}},
      {"code as text", {"{\"code\":\"1\",\"data\":\"x\"}\n\n"}, {""}},
      {"null data", {"{\"data\":null}\n\n"}, {""}},
      {"data not text", {"{\"data\":5}\n\n"}, {""}},
      {"a bad block beside a good one", {"{\"data\":5}\n\n{\"data\":\"kept\"}\n\n"}, {"kept"}},
      {"a sealed block that does not open", {"{\"k\":\"AAAA\",\"d\":\"AAAA\"}\n\n{\"data\":\"z\"}\n\n"}, {"z"}},
      {"carriage returns never end a block", {"{\"data\":\"r\"}\r\n\r\n", "{\"data\":\"s\"}\r\n\r\n"}, {"", ""}},
      {"a space before the line feeds", {"{\"data\":\"r\"} \n\n"}, {""}},
      {"text around blocks is dropped", {"data: {\"data\":\"q\"} trailing}\n\n"}, {"q"}},
      {"braces and quotes inside the text", {"{\"data\":\"{\\\"}\\n\\n\"}\n\n"}, {"{\"}\n\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one conversation, so each stream has to be ended before the next row's
    // question can be accepted.
    vm_->send(c.name);
    QStringList after;
    for (const QByteArray& piece : c.pieces) {
      delegate_->calls.clear();
      streams_.piece(piece);
      after << vm_->currentModel->message;
      // A refresh is expected even when the block adds no text, as with null data. Looking at the
      // piece alone is enough because no row cuts between the closing brace and its two line
      // feeds; a row that did would need the whole received text checked here.
      EXPECT_EQ(delegate_->calls, piece.endsWith("}\n\n") ? QStringList{"last"} : QStringList{}) << piece.constData();
    }
    EXPECT_EQ(after, c.after);
    streams_.end();
  }
}

TEST_F(ChatViewModelTest, TheBufferStartsEmptyForEveryQuestion) {
  vm_->send("one");
  // This half block never ends. It must neither show up in the first answer nor stay in front of
  // the second question's block, which would then no longer parse by itself.
  streams_.piece(R"({"data":"left)");
  streams_.end();
  EXPECT_EQ(answer(), "");
  vm_->send("two");
  EXPECT_TRUE(vm_->tempString.isEmpty());
  streams_.piece("{\"data\":\"B\"}\n\n");
  EXPECT_EQ(answer(), "B");
}

TEST_F(ChatViewModelTest, HowAnAnswerEnds) {
  // An error after some text keeps the text and adds the time-out message on a new line; without
  // text the message stands alone. A 500 status also gives the message alone, even though a
  // well-formed block came with it.
  const struct {
    const char* name;
    QList<QByteArray> pieces;
    int status;
    std::optional<UrlError> error;
    QString answer;
  } cases[] = {
      {"clean after Hello", {"{\"data\":\"Hello\"}\n\n"}, 200, std::nullopt, "Hello"},
      {"error without text", {}, 200, kLost, timedOut()},
      {"HTTP 500", {"{\"data\":\"Hello\"}\n\n"}, 500, std::nullopt, timedOut()},
      {"error after Hello", {"{\"data\":\"Hello\"}\n\n"}, 200, kLost, "Hello\n" + timedOut()},
      {"clean with no block", {"{\"data\":\"unfinished"}, 200, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vm_->send(c.name);
    // Ending the answer clears currentModel, so the test holds its own pointer to look at the
    // finished message.
    const std::shared_ptr<ChatBotMessageModel> current = vm_->currentModel;
    delegate_->calls.clear();
    streams_.status(c.status);
    for (const QByteArray& piece : c.pieces) streams_.piece(piece);
    streams_.end(c.error);
    EXPECT_EQ(current->message, c.answer);
    EXPECT_FALSE(current->isLoading);
    EXPECT_FALSE(vm_->currentModel);
    EXPECT_EQ(delegate_->calls.filter("hide").size(), 1);
    EXPECT_EQ(delegate_->calls.last(), "hide");
    const QJsonArray stored = storedMessages(vm_->dbJSONURL());
    // The conversation grows from row to row, and each ending writes the whole list, not only the
    // newest pair.
    ASSERT_EQ(stored.size(), vm_->messageList.size());
    EXPECT_EQ(stored.last()["message"], QJsonValue(c.answer));
    EXPECT_EQ(stored.last()["isLoading"], QJsonValue(false));
    EXPECT_EQ(stored[stored.size() - 2]["message"], QJsonValue(c.name));
  }
}

// After every ended answer, the rating prompt comes while the remote plan is on and the
// user has not yet said yes; "no" keeps it coming.
TEST_F(ChatViewModelTest, TheRatingPromptFollowsEndedAnswersUntilTheUserSaysYes) {
  platform::Window window;
  auto* root = new platform::ViewController;
  window.setRootViewController(root);
  window.makeKeyAndVisible();
  // The "yes" flag lives in the user defaults, so they are moved to a file in the temporary folder
  // and put back at the end.
  platform::UserDefaults::resetStandardForTesting(dir_.path() + "/defaults.json");
  EventLogRecorder events;
  // plan is a reference into the shared configuration, so assigning to it changes what the view
  // model sees. planBefore is a copy, needed to restore the value for later tests.
  bool& plan = AppConfigMgr::shared().mConfigBean.main_score_plan;
  const bool planBefore = plan;
  // Runs one whole answer and returns the running total of prompts shown, so callers compare it
  // with a count taken beforehand.
  const auto answer = [&](std::optional<UrlError> error = std::nullopt) {
    vm_->send("q");
    streams_.piece("{\"data\":\"Hello\"}\n\n");
    streams_.end(error);
    return events.named("rate", "show").size();
  };
  // The alert leaves the screen asynchronously. Waiting until nothing is presented keeps one
  // prompt from still standing when the next is due.
  const auto press = [&](int action) {
    auto* alert = dynamic_cast<platform::AlertController*>(root->presentedViewController());
    ASSERT_TRUE(alert);
    alert->pressAction(action);
    ASSERT_TRUE(processEventsUntil([&] { return !root->presentedViewController(); }));
    drainEvents();
  };

  const struct {
    bool plan;
    bool shownBefore;
    bool prompts;
  } cases[] = {{false, false, false}, {false, true, false}, {true, true, false}, {true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("plan %1, shown %2").arg(c.plan).arg(c.shownBefore).toStdString());
    plan = c.plan;
    // Set afresh for each row, so no row depends on how the one before it ended.
    platform::UserDefaults::standard().set(kHasShowScoreDialog, c.shownBefore);
    const size_t before = events.named("rate", "show").size();
    EXPECT_EQ(answer(), before + (c.prompts ? 1 : 0));
    if (c.prompts) press(0);  // no
  }
  // "No" keeps it coming, after a failed answer too; "yes" ends it.
  const size_t before = events.named("rate", "show").size();
  // The flag is still false after the "no" above, so this failed answer prompts once more. Action
  // 1 then sets it, and the last answer leaves the total at before + 1.
  EXPECT_EQ(answer(kLost), before + 1);
  press(1);
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(kHasShowScoreDialog));
  EXPECT_EQ(answer(), before + 1);

  plan = planBefore;
  platform::UserDefaults::resetStandardForTesting();
}

TEST_F(ChatViewModelTest, AViewModelGoneMidAnswerCancelsItAndWritesNeitherItNorItsQuestion) {
  vm_->send("first");
  streams_.piece("{\"data\":\"done\"}\n\n");
  streams_.end();
  const QJsonArray before = storedMessages(vm_->dbJSONURL());
  ASSERT_EQ(before.size(), 3);

  vm_->send("second");
  streams_.piece("{\"data\":\"Hello\"}\n\n");
  // The task is held here because the view model that started it is about to be destroyed.
  const std::shared_ptr<ChatFakeTask> task = streams_.sent.last().task;
  vm_.reset();
  EXPECT_EQ(task->cancels, 1);
  // Pieces and the end may still arrive after the view model is gone; they must change neither the
  // file nor the delegate's record.
  streams_.piece("{\"data\":\" more\"}\n\n");
  streams_.end(UrlError{UrlError::Cancelled, "cancelled"});
  // The path is written out because there is no view model left to ask for it.
  EXPECT_EQ(storedMessages(dir_.path() + "/chat/db.json"), before);
  EXPECT_EQ(delegate_->calls.filter("hide").size(), 1) << "only the first answer ended";

  ChatBotViewModel reopened(dir_.path() + "/chat");
  ASSERT_EQ(reopened.messageList.size(), 3);
  EXPECT_EQ(reopened.messageList.last()->message, "done");
}

// A screen told of the new question may close, and the view model goes with it: the send
// touches nothing of it afterwards (seen by the sanitizer build) and no request goes out.
TEST_F(ChatViewModelTest, AViewModelLetGoWhileItsDelegateHearsOfTheQuestionIsNotTouchedAgain) {
  struct ClosingDelegate : ChatBotViewModelDelegate {
    std::unique_ptr<ChatBotViewModel>* owner = nullptr;
    // Destroys the view model from inside its own send, which is still running when this call
    // returns.
    void messageListDidChange() override { owner->reset(); }
    void lastMessageDidChange() override {}
    void showLoading() override {}
    void hideLoading() override {}
  } closing;
  closing.owner = &vm_;
  vm_->delegate = &closing;
  vm_->send("Are you there?");
  EXPECT_EQ(vm_, nullptr);
  EXPECT_TRUE(streams_.sent.isEmpty());
  EXPECT_FALSE(QFile::exists(dir_.path() + "/chat/db.json"));
}

// Text too long to decode at once is decoded aside: it lands in the answer in the order it
// came, between the short blocks around it, and the end waits for it.
TEST_F(ChatViewModelTest, LongBlocksLandInOrderAndTheEndWaitsForThem) {
  TestKeys::installAppKeys();
  // 32,000 characters, meant to be long enough for decoding aside.
  const QString longText = QString("long").repeated(8000);
  const QByteArray plainLong = "{\"data\":\"" + longText.toUtf8() + "\"}\n\n";
  const QByteArray sealedLong =
      sealEnvelopeUtf8("{\"code\":1,\"data\":\"" + longText.toUtf8() + "\"}", TestKeys::app().publicPem) + "\n\n";
  const struct {
    const char* name;
    QList<QByteArray> pieces;
    std::optional<UrlError> error;
    QString answer;
  } cases[] = {
      {"long, then short", {plainLong, "{\"data\":\"!\"}\n\n"}, std::nullopt, longText + "!"},
      {"short, sealed long, short", {"{\"data\":\"<\"}\n\n", sealedLong, "{\"data\":\">\"}\n\n"}, std::nullopt,
       "<" + longText + ">"},
      {"long, then the connection lost", {plainLong}, kLost, longText + "\n" + timedOut()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vm_->send(c.name);
    const std::shared_ptr<ChatBotMessageModel> current = vm_->currentModel;
    delegate_->calls.clear();
    for (const QByteArray& piece : c.pieces) streams_.piece(piece);
    streams_.end(c.error);
    // The stream has already ended here, but a long block may still be decoding, so the end is
    // awaited rather than expected at once.
    ASSERT_TRUE(processEventsUntil([&] { return !vm_->currentModel; }));
    EXPECT_EQ(current->message, c.answer);
    QStringList expected;
    // Every piece in these rows is one complete block, so each brings exactly one refresh, and the
    // single "hide" follows them all.
    for (qsizetype i = 0; i < c.pieces.size(); ++i) expected << "last";
    EXPECT_EQ(delegate_->calls, expected << "hide");
    EXPECT_EQ(storedMessages(vm_->dbJSONURL()).last()["message"], QJsonValue(c.answer));
  }

  // Gone while a long block is (most likely) still being decoded: what comes back, and the
  // end, reach nothing.
  const QJsonArray before = storedMessages(vm_->dbJSONURL());
  vm_->send("gone");
  streams_.piece(plainLong);
  vm_.reset();
  delegate_->calls.clear();
  streams_.end();
  // Nothing happening cannot be awaited as a condition, so a fixed pause gives the decoding time
  // to come back before the checks.
  QTest::qWait(200);
  drainEvents();
  EXPECT_TRUE(delegate_->calls.isEmpty());
  EXPECT_EQ(storedMessages(dir_.path() + "/chat/db.json"), before);
}

TEST_F(ChatViewModelTest, ANewQuestionCancelsThePreviousTask) {
  vm_->send("one");
  streams_.end();
  vm_->send("two");
  // The first task is cancelled although its stream had already ended; the new one is left alone.
  EXPECT_EQ(streams_.sent[0].task->cancels, 1);
  EXPECT_EQ(streams_.sent[1].task->cancels, 0);
}

// ---- Against the local service ----------------------------------------------------------

class ChatServiceTest : public ChatViewModelFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h_.started);
    ChatViewModelFixture::SetUp();
  }
  void TearDown() override {
    ChatViewModelFixture::TearDown();
    setDataStreamTimeoutForTesting(0);
  }
  // Waits up to 20 seconds for the answer to end. An ignored question would also leave
  // currentModel null and return true at once, so callers go on to check the answer's text.
  bool ask(const QString& question) {
    vm_->send(question);
    return QTest::qWaitFor([&] { return !vm_->currentModel; }, 20000);
  }
  // How many refreshes made the answer longer, before it ended.
  int growths() const {
    int n = 0;
    for (qsizetype i = 0; i < delegate_->answers.size(); ++i)
      if (delegate_->answers[i].size() > (i ? delegate_->answers[i - 1].size() : 0)) ++n;
    return n;
  }

  ServiceHarness h_;
  // Declared after h_ because it needs the running service's address; it is also undone before the
  // service goes away.
  ServiceRedirect redirect_{h_.service.baseUrl()};
};

TEST_F(ChatServiceTest, TheSealedPacedAnswerGrowsPieceByPieceToTheDemoAnswer) {
  // The pause between blocks lets them arrive apart. Some may still be delivered together, so the
  // test asks for at least two growths, not an exact number.
  h_.service.setChatBlockIntervalMs(30);
  h_.service.scriptNext(Operation::Chat, Reply::standard().sealedReply());
  ASSERT_TRUE(ask("Why is the sky blue?"));
  EXPECT_EQ(vm_->messageList.last()->message, localservice::DemoContent::chatAnswer("Why is the sky blue?").join(""));
  EXPECT_GE(growths(), 2);
  EXPECT_EQ(delegate_->calls.last(), "hide");
  const auto sent = h_.service.requests(Operation::Chat);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].opened);
  EXPECT_EQ(sent[0].header("Accept"), "application/json");
  EXPECT_EQ(sent[0].json(), QJsonObject({{"language", "en"},
                                         {"question_type", "1"},
                                         {"device_id", deviceId()},
                                         {"queststion", "Why is the sky blue?"}}));
}

TEST_F(ChatServiceTest, FiveBytePlainPiecesOfWideCharactersArriveExact) {
  // In UTF-8 these characters take two to four bytes, so five-byte chunks can cut through one.
  // Bytes have to be gathered until the block is complete; decoding each chunk alone would damage
  // the text.
  const QString text = QString::fromUtf8("naïve — ✓ 😀");
  h_.service.scriptNext(Operation::Chat, Reply::standard().plain().withPieces({text}).inChunksOf(5));
  ASSERT_TRUE(ask("chars"));
  EXPECT_EQ(vm_->messageList.last()->message, text);
}

TEST_F(ChatServiceTest, ACutStreamKeepsWhatCameWithTheTimeOutAfterIt) {
  h_.service.scriptNext(Operation::Chat,
                        Reply::standard().plain().withPieces({"one ", "two ", "three ", "four"}).cut());
  ASSERT_TRUE(ask("cut"));
  // Only the first two of the four pieces arrive before the cut. Their text stays as it came,
  // trailing space included, and the time-out message follows on its own line.
  EXPECT_EQ(vm_->messageList.last()->message, "one two \n" + localized("request_timed_out"));
  EXPECT_EQ(storedMessages(vm_->dbJSONURL()).last()["message"], QJsonValue(vm_->messageList.last()->message));
}

}  // namespace
