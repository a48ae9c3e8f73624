// The chat's file: what a start reads from each kind of file, what a write leaves, that a
// file which cannot be used is kept aside rather than overwritten, that a bad message costs
// only itself, and that a write which fails changes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/fsuid.h>
#include <unistd.h>

#include <bit>
#include <cstdint>

#include "Common/Utils/ReferenceDate.h"
#include "Core/DebugLog.h"
#include "Core/Localized.h"
#include "Module/ChatBot/ViewModel/ChatBotViewModel.h"
#include "platform/foundation/Scheduler.h"
#include "support/FileBytes.h"

namespace {

// A file that is missing or does not parse gives an empty array here, since Qt's JSON calls fall
// back to empty values. The size checks in the tests therefore fail plainly on such a file.
QJsonArray storedMessages(const QString& path) {
  return QJsonDocument::fromJson(readFile(path)).object().value("messageList").toArray();
}

// Anchored at both ends and upper case only, so an id in lower case or wrapped in braces does not
// match.
const QRegularExpression kUpperUuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");

// Pastes its arguments in without escaping, so text must already be valid JSON string content. The
// date goes in without quotes, which lets a caller pass a number or, as "\"1\"", a string. Leaving
// out extra gives a message with no isLoading.
QByteArray message(const char* id, const char* type, const char* text, const char* date, const char* extra = "") {
  return QByteArray(R"({"_id":")") + id + R"(","type":")" + type + R"(","message":")" + text + R"(","date":)" + date +
         extra + "}";
}

QByteArray twoMessages() {
  return R"({"messageList":[)" +
         message("6F1E2C7A-0000-4000-8000-000000000001", "guide", "Ask me", "721692800.123", R"(,"isLoading":false)") +
         "," +
         message("6F1E2C7A-0000-4000-8000-000000000002", "user", "Q \\\"1\\\" \\u00e9\\ud83d\\ude00",
                 "7.123456789012345e8", R"(,"isLoading":true)") +
         "]}";
}

// Gives each test its own temporary folder, fixed clock and captured debug lines. GoogleTest
// builds a new fixture object per test, so nothing carries over between them.
class ChatStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Must come before a view model is built, because the greeting takes its date from this clock:
    // 721,692,800,123 ms past the reference date becomes 721692800.123 seconds, the value
    // expectGreetingAlone compares exactly.
    time_.scheduler.setWallClockMs(ReferenceDate::kOffsetMs + 721'692'800'123LL);
    setDebugSinkForTesting([this](const QString& line) { console_ << line; });
  }
  // The sink captures this fixture, so it has to be removed before console_ is destroyed.
  void TearDown() override { setDebugSinkForTesting(nullptr); }

  // SetUp does not create this subfolder. Tests that need a file in place first call mkpath, and
  // the first-start test relies on its absence.
  QString folder() const { return dir_.path() + "/chat"; }
  QString db() const { return folder() + "/db.json"; }
  // Hidden files are listed too, so a leftover temporary file would show up. The sorting lets
  // tests compare against a fixed list.
  QStringList files() const {
    QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
  }
  // A failed ASSERT_EQ leaves this helper alone, which guards the indexing below it, while the
  // calling test carries on.
  void expectGreetingAlone(const ChatBotViewModel& vm) {
    ASSERT_EQ(vm.messageList.size(), 1);
    EXPECT_EQ(vm.messageList[0]->type, MessageType::guide);
    EXPECT_EQ(vm.messageList[0]->message, localized("chat_guide_title"));
    EXPECT_FALSE(vm.messageList[0]->isLoading);
    EXPECT_TRUE(kUpperUuid.match(vm.messageList[0]->_id).hasMatch()) << qPrintable(vm.messageList[0]->_id);
    EXPECT_EQ(vm.messageList[0]->date, 721692800.123);
  }

  QTemporaryDir dir_;
  platform::ScopedVirtualTime time_;
  QStringList console_;
};

TEST_F(ChatStoreTest, AFirstStartShowsTheGreetingAndWritesNothingUntilTheFirstWrite) {
  ChatBotViewModel vm(folder());
  expectGreetingAlone(vm);
  EXPECT_EQ(vm.dbJSONURL(), db());
  EXPECT_TRUE(QDir(folder()).exists());
  EXPECT_TRUE(files().isEmpty());

  vm.saveStore();
  const QJsonArray stored = storedMessages(db());
  ASSERT_EQ(stored.size(), 1);
  QStringList keys = stored[0].toObject().keys();
  keys.sort();
  EXPECT_EQ(keys, QStringList({"_id", "date", "isLoading", "message", "type"}));
  EXPECT_EQ(stored[0]["type"], QJsonValue("guide"));
  EXPECT_EQ(stored[0]["_id"], QJsonValue(vm.messageList[0]->_id));
  // Comparing raw bytes also pins the order of the keys and the absence of whitespace, which a
  // parsed QJsonObject cannot show.
  EXPECT_EQ(readFile(db()), R"({"messageList":[{"_id":")" + vm.messageList[0]->_id.toUtf8() +
                               R"(","type":"guide","message":")" + localized("chat_guide_title").toUtf8() +
                               R"(","date":721692800.123,"isLoading":false}]})");
}

TEST_F(ChatStoreTest, AStoredEmptyListIsAnEmptyConversationUntilTheNextWriteAddsAGreeting) {
  QDir().mkpath(folder());
  writeFile(db(), R"({"messageList":[]})");
  ChatBotViewModel vm(folder());
  EXPECT_TRUE(vm.messageList.isEmpty());
  EXPECT_EQ(readFile(db()), R"({"messageList":[]})");

  // Saving an empty list adds the greeting to memory as well as to the file, and both carry the
  // same id.
  vm.saveStore();
  expectGreetingAlone(vm);
  const QJsonArray stored = storedMessages(db());
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0]["_id"], QJsonValue(vm.messageList[0]->_id));
  EXPECT_EQ(files(), QStringList({"db.json"}));
}

// A file that cannot be read starts the greeting, is kept aside byte for byte, and the next
// write makes a new "db.json" without touching the kept one.
TEST_F(ChatStoreTest, AFileThatCannotBeReadIsKeptAsideAndTheGreetingStarts) {
  // The file is 281 bytes and the cut falls at 140, just inside the second message. The first
  // message is still whole in those bytes, yet it is not salvaged.
  const QByteArray valid = twoMessages();
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"half a valid file", valid.left(valid.size() / 2)},
      {"no messageList", R"({"list":[]})"},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a clean folder, the copy kept by the previous case would already hold the name
    // "db.json.corrupt".
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    writeFile(db(), c.bytes);
    console_.clear();
    ChatBotViewModel vm(folder());
    expectGreetingAlone(vm);
    // The unreadable file is moved, not copied: no "db.json" remains until saveStore() writes one.
    EXPECT_EQ(files(), QStringList({"db.json.corrupt"}));
    EXPECT_EQ(readFile(folder() + "/db.json.corrupt"), c.bytes);
    EXPECT_EQ(console_.filter("db.json.corrupt").size(), 1) << qPrintable(console_.join('\n'));

    vm.saveStore();
    EXPECT_EQ(files(), QStringList({"db.json", "db.json.corrupt"}));
    EXPECT_EQ(storedMessages(db()).size(), 1);
    EXPECT_EQ(readFile(folder() + "/db.json.corrupt"), c.bytes);
  }

  // A second bad file takes the next free name.
  writeFile(db(), "{");
  // The last case left "db.json.corrupt" behind, so this file becomes "db.json.2.corrupt".
  ChatBotViewModel again(folder());
  EXPECT_EQ(files(), QStringList({"db.json.2.corrupt", "db.json.corrupt"}));
}

// A message that does not decode costs that message alone: the good ones load in order, a
// copy of the file is kept aside byte for byte, and the file is written again at once with
// what loaded, so the next start reads it cleanly. Without one good message the greeting
// starts.
TEST_F(ChatStoreTest, ABadMessageIsSkippedAndTheGoodOnesAreKept) {
  const QByteArray good = message("A", "user", "hi", "1", R"(,"isLoading":false)");
  QByteArray twentyAndOneBad = R"({"messageList":[)";
  for (int i = 0; i < 20; ++i) {
    // The bad entry sits between "6" and "7", which shows that loading continues past it. It
    // brings its own comma, and only the last good message goes without one.
    if (i == 7) twentyAndOneBad += message("X", "bot", "no isLoading", "7") + ",";
    twentyAndOneBad += message(QByteArray::number(i).constData(), "bot", "answer", "2", R"(,"isLoading":false)") +
                       (i < 19 ? "," : "");
  }
  twentyAndOneBad += "]}";
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList ids;  // the messages that load; empty: the greeting alone
  } cases[] = {
      {"a message without isLoading",
       R"({"messageList":[)" + good + "," + message("B", "bot", "yo", "2") + "]}", {"A"}},
      {"twenty good messages and one bad", twentyAndOneBad,
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"}},
      {"a type other than the three",
       R"({"messageList":[)" + message("A", "admin", "hi", "1", R"(,"isLoading":false)") + "]}", {}},
      {"a date as text", R"({"messageList":[)" + message("A", "user", "hi", "\"1\"", R"(,"isLoading":false)") + "]}", {}},
      {"a null message", R"({"messageList":[null]})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    writeFile(db(), c.bytes);
    console_.clear();
    QStringList ids;
    {
      ChatBotViewModel vm(folder());
      if (c.ids.isEmpty()) expectGreetingAlone(vm);
      // For the greeting cases this records a freshly made id. The comparison with reread below
      // then proves that the greeting itself was written, since a new one would have another id.
      for (const auto& m : vm.messageList) ids << m->_id;
    }
    if (!c.ids.isEmpty()) {
      EXPECT_EQ(ids, c.ids);
    }
    // No saveStore() was called: the constructor alone kept the copy and rewrote "db.json".
    EXPECT_EQ(files(), QStringList({"db.json", "db.json.corrupt"}));
    EXPECT_EQ(readFile(folder() + "/db.json.corrupt"), c.bytes);
    EXPECT_EQ(console_.filter("db.json.corrupt").size(), 1) << qPrintable(console_.join('\n'));

    // The next start reads what the first one kept, and keeps nothing more aside.
    ChatBotViewModel next(folder());
    QStringList reread;
    for (const auto& m : next.messageList) reread << m->_id;
    EXPECT_EQ(reread, ids);
    // Had the rewritten file still held a bad message, a "db.json.2.corrupt" would appear here.
    EXPECT_EQ(files(), QStringList({"db.json", "db.json.corrupt"}));
  }
}

TEST_F(ChatStoreTest, TwoMessagesAreRestoredExactlyAndTheirDatesSurviveAWriteBitForBit) {
  QDir().mkpath(folder());
  writeFile(db(), twoMessages());
  // Compares the 64-bit representation, which is stricter than ==, under which 0.0 and -0.0 are
  // equal.
  const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
  {
    ChatBotViewModel vm(folder());
    ASSERT_EQ(vm.messageList.size(), 2);
    // These references point at the records the list holds, not at copies, so b shows what
    // saveStore() changes further down.
    const ChatBotMessageModel& a = *vm.messageList[0];
    const ChatBotMessageModel& b = *vm.messageList[1];
    EXPECT_EQ(a._id, "6F1E2C7A-0000-4000-8000-000000000001");
    EXPECT_EQ(a.type, MessageType::guide);
    EXPECT_EQ(a.message, "Ask me");
    EXPECT_EQ(bits(a.date), bits(721692800.123));
    EXPECT_EQ(b.type, MessageType::user);
    EXPECT_EQ(b.message, QString::fromUtf8("Q \"1\" é😀"));
    EXPECT_EQ(bits(b.date), bits(7.123456789012345e8));
    EXPECT_TRUE(b.isLoading) << "kept as read until a write";
    EXPECT_TRUE(files() == QStringList({"db.json"}));

    // A very small value checks that the writer keeps full precision for an exponent date as well.
    vm.messageList[1]->date = 1e-7;
    vm.saveStore();
    EXPECT_FALSE(b.isLoading) << "a write clears it on the shared record";
  }
  ChatBotViewModel reread(folder());
  ASSERT_EQ(reread.messageList.size(), 2);
  EXPECT_EQ(bits(reread.messageList[0]->date), bits(721692800.123));
  EXPECT_EQ(bits(reread.messageList[1]->date), bits(1e-7));
  EXPECT_EQ(reread.messageList[1]->message, QString::fromUtf8("Q \"1\" é😀"));
  EXPECT_EQ(storedMessages(db()).at(1)["isLoading"], QJsonValue(false));
}

TEST_F(ChatStoreTest, AWriteIntoAReadOnlyFolderIsOneLineAndChangesNothing) {
  QDir().mkpath(folder());
  writeFile(db(), twoMessages());
  ChatBotViewModel vm(folder());
  // With this flag cleared and a third message added, memory differs from the file, so a write
  // that got through would change the bytes compared below.
  vm.messageList[1]->isLoading = false;
  vm.messageList.append(ChatBotMessageModel::make(MessageType::bot, "new"));
  const QByteArray before = readFile(db());
  // Without write permission on the folder, entries cannot be created, renamed or removed in it,
  // whatever the mode of "db.json" itself.
  ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
  // Root writes anywhere: the write runs as nobody, as the application would run as itself.
  const bool root = ::geteuid() == 0;
  // setfsuid changes the identity used for file access on the calling thread only. The effective
  // user stays root, which is why the switch back to 0 works.
  if (root) ::setfsuid(65534);
  console_.clear();
  vm.saveStore();
  if (root) ::setfsuid(0);
  // Rights are restored before the checks, so the later saveStore() can succeed and the temporary
  // folder can be deleted even if a check fails.
  QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  EXPECT_EQ(console_.filter("saveStore()").size(), 1) << qPrintable(console_.join('\n'));
  // Together with the filter above, this shows that the failed write logged its own line and
  // nothing else.
  EXPECT_EQ(console_.size(), 1);
  EXPECT_EQ(readFile(db()), before);
  ASSERT_EQ(vm.messageList.size(), 3);
  EXPECT_EQ(vm.messageList[2]->message, "new");
  // The failed attempt leaves no partial or temporary file behind.
  EXPECT_EQ(files(), QStringList({"db.json"}));

  vm.saveStore();  // the next write tries again with the whole list
  EXPECT_EQ(storedMessages(db()).size(), 3);
}

}  // namespace
