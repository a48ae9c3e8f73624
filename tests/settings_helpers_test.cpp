// Settings getters, the debug line, localisation, the JSON splitter, hashing, the screen
// metrics, the inset label and the layout helpers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "Common/Extension/EdgeLabel.h"
#include "Common/Extension/UtilsZTGet.h"
#include "Core/DebugLog.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsKV.h"
#include "Core/UtilsStore.h"
#include "Core/UtilsText.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ProgramEnvironment.h"

using platform::UserDefaults;

namespace {

// Each test gets its own temporary directory, and the process-wide standard store is pointed at a
// file in it, so no value leaks in from the real settings or from a neighbouring test. TearDown
// resets the store while dir_ still exists, since members are destroyed after it has run.
class SettingsGetters : public ::testing::Test {
 protected:
  void SetUp() override { UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json")); }
  void TearDown() override { UserDefaults::resetStandardForTesting(); }
  QTemporaryDir dir_;
};

// Both getter families are asked about the same keys on purpose: they must read one store, so a
// value written once is seen through UtilsStore and UtilsKV alike.
TEST_F(SettingsGetters, DefaultAnswersUntilAValueIsWrittenAndIsNeverStored) {
  EXPECT_TRUE(UtilsStore::getBool("flag", true));
  EXPECT_FALSE(UserDefaults::standard().contains("flag"));
  UserDefaults::standard().set("flag", false);
  // A stored false must win over a default of true. A getter that took false for "not set" would
  // answer true here.
  EXPECT_FALSE(UtilsStore::getBool("flag", true));
  EXPECT_FALSE(UtilsKV::getBool("flag", true));

  EXPECT_EQ(UtilsKV::getInt("gender_index", -1), -1);
  EXPECT_EQ(UtilsStore::getString("userAge", "none"), "none");
  UserDefaults::standard().set("gender_index", 2);
  UserDefaults::standard().set("userAge", "25-34");
  EXPECT_EQ(UtilsStore::getInt("gender_index", -1), 2);
  EXPECT_EQ(UtilsKV::getString("userAge", "none"), "25-34");

  // Registering never reaches the file: a fresh store over it sees only what was written.
  UserDefaults reread(UserDefaults::standard().filePath());
  // The value written was false, so a true under this key in the file could only be the default
  // that the getters were given.
  EXPECT_FALSE(reread.contains("flag") && reread.boolForKey("flag"));
  // The value is already in the file at this point, without any explicit save after set().
  EXPECT_FALSE(reread.object("userAge").isNull());
}

TEST(SplitJSONObjects, CasesOfTheChatStream) {
  struct Case {
    const char* name;
    QString text;
    QStringList expected;
  };
  // A brace inside a string must not count. In the first text the inner "}" is string content, so
  // the second object ends only when both of its real braces are closed. Whether a quote ends the
  // string depends on the backslashes before it: \" keeps it open, while \\" is an escaped
  // backslash followed by a closing quote. Text outside the objects, such as "data:", commas and
  // blank lines, is skipped.
  const Case cases[] = {
      {"two objects among other text", R"(data:{"a":1},{"b":{"c":"}"}})", {R"({"a":1})", R"({"b":{"c":"}"}})"}},
      {"escaped quote keeps the string open", R"({"a":"x\"}y"} tail)", {R"({"a":"x\"}y"})"}},
      {"escaped backslash closes the string", R"({"a":"x\\"}{"b":2})", {R"({"a":"x\\"})", R"({"b":2})"}},
      {"unparsable object dropped, later kept", R"({a}{"b":2})", {R"({"b":2})"}},
      {"incomplete last object dropped", R"({"a":1}{"a":)", {R"({"a":1})"}},
      {"stray closing brace ignored", R"(}{"a":1}}}{"b":2})", {R"({"a":1})", R"({"b":2})"}},
      {"blocks of the stream", "{\"code\":1,\"data\":\"Hel\"}\n\n{\"code\":1,\"data\":\"lo\"}\n\n",
       {R"({"code":1,"data":"Hel"})", R"({"code":1,"data":"lo"})"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitJSONObjects(c.text), c.expected) << c.name;
}

// The digest is compared as text, so the lower-case hexadecimal form is part of the contract as
// well as the bytes.
TEST(Sha256Hex, KnownVectors) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The UTF-8 bytes of the text are hashed.
  EXPECT_EQ(sha256Hex(QString::fromUtf8("é")), "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
}

TEST(DebugLog, LineCarriesOffsetTimeFileAndFunction) {
  QStringList lines;
  // The sink holds a reference to the local list, so it has to be removed before the list goes out
  // of scope. That is done right after the call, ahead of any assertion that could leave the test
  // early.
  setDebugSinkForTesting([&](const QString& l) { lines << l; });
  // The line's clock runs at a fixed offset of eight hours from UTC, whatever the machine's own
  // zone is. The time is taken on both sides of the call because the minute may turn in between:
  // 10:59 before and 11:00 after are both good answers.
  const QDateTime before = QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600);
  debugLog("hello", "/some/dir/Sender.cpp", "send");
  const QDateTime after = QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600);
  setDebugSinkForTesting({});
  ASSERT_EQ(lines.size(), 1);
  // The directory must be gone from the path and nothing may follow the message. Only hours and
  // minutes are captured; seconds and milliseconds are checked for their shape alone.
  const QRegularExpression re(R"(^(\d\d:\d\d):\d\d\.\d{3} \[Sender\.cpp\] \[send\] hello$)");
  const auto m = re.match(lines.first());
  ASSERT_TRUE(m.hasMatch()) << lines.first().toStdString();
  const QString hm = m.captured(1);
  EXPECT_TRUE(hm == before.toString("HH:mm") || hm == after.toString("HH:mm"));
}

// With no file or function passed, the default arguments must resolve at the call and not inside
// the logger. GoogleTest puts the body of a test into a method called TestBody, hence the function
// name expected here.
TEST(DebugLog, DefaultsNameTheCaller) {
  QStringList lines;
  setDebugSinkForTesting([&](const QString& l) { lines << l; });
  debugLog("x");
  setDebugSinkForTesting({});
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().contains("[settings_helpers_test.cpp] [TestBody] x")) << lines.first().toStdString();
}

// Trace lines carry what the user asks and identifiers: standard error (the user's journal
// on a desktop) hears them only when the trace category is turned on, and then each line
// exactly as given.
TEST(DebugLog, StandardErrorHearsTheTraceOnlyWhenItIsTurnedOn) {
  // Qt lets rules from this variable override those set in code, so the test could not switch the
  // category itself.
  if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) GTEST_SKIP() << "the environment sets the logging rules";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Runs the three kinds of trace output with descriptor 2 pointing at a file, and returns the
  // lines that arrived there. Redirecting the descriptor, not a C++ stream, catches the output
  // whichever library layer writes it.
  const auto linesOnStandardError = [&](bool on) {
    if (on) enableTrace();
    const QString path = dir.filePath(on ? "on.txt" : "off.txt");
    // Text still buffered from earlier must leave for the old target before the descriptor is
    // switched, or it would turn up in the file.
    std::fflush(stderr);
    // This copy is the sole way back to the real standard error once descriptor 2 has been
    // replaced.
    const int saved = ::dup(2);
    const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    debugPrint(QString::fromUtf8("streamed answer: caf\xC3\xA9"));
    debugLog("device id 42", "/src/API.cpp", "post");
    FeatureLog::log(FeatureEvent::chatbot, FeatureAction::input, {{"question", "hello"}});
    // The same flush is needed before switching back, so that the last lines land in the file and
    // not on the real standard error.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    // Logging rules belong to the whole process, so those set in code are cleared again before the
    // lambda returns.
    QLoggingCategory::setFilterRules(QString());
    QFile written(path);
    // An ASSERT would not compile here: it returns without a value, and this lambda returns a
    // list.
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    // Each line ends in a newline, so the split would otherwise leave an empty last piece.
    return QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts);
  };
  EXPECT_EQ(linesOnStandardError(false), QStringList());
  const QStringList lines = linesOnStandardError(true);
  ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], QString::fromUtf8("streamed answer: caf\xC3\xA9"));
  EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d\.\d{3} \[API\.cpp\] \[post\] device id 42$)").match(lines[1]).hasMatch())
      << lines[1].toStdString();
  // The parameters appear in the form QDebug gives a map, and the space at the end belongs to the
  // expected line.
  EXPECT_EQ(lines[2], "[FeatureLog] key1: chatbot key2: input content: QMap((question, QVariant(QString, hello))) ");
}

// Any string, even an empty one, gets the "v" in front. A value of another type, such as the
// number 7, or a missing one gives an empty text without the "v".
TEST(AppVersionText, VersionOrEmpty) {
  auto& bundle = platform::Bundle::main();
  bundle.setInfoValueForTesting("CFBundleShortVersionString", QJsonValue("2.3.1"));
  EXPECT_EQ(appVersionText(), "v2.3.1");
  bundle.setInfoValueForTesting("CFBundleShortVersionString", QJsonValue(""));
  EXPECT_EQ(appVersionText(), "v");
  bundle.setInfoValueForTesting("CFBundleShortVersionString", QJsonValue(7));
  EXPECT_EQ(appVersionText(), "");
  bundle.setInfoValueForTesting("CFBundleShortVersionString", QJsonValue(QJsonValue::Undefined));
  EXPECT_EQ(appVersionText(), "");
  // The bundle is shared by the process, so the values set above must not outlive the test.
  bundle.reloadForTesting();
}

// ---- localisation ---------------------------------------------------------------

class LocalizationTables : public ::testing::Test {
 protected:
  // Puts a table where Localization looks for it: <root>/<language>.lproj/Localizable.strings. A
  // failed ASSERT leaves this helper but not the calling test, which then goes on without the
  // table.
  void write(const QString& language, const QByteArray& content) {
    QDir(root_.path()).mkpath(language + ".lproj");
    QFile f(root_.filePath(language + ".lproj/Localizable.strings"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QTemporaryDir root_;
};

TEST_F(LocalizationTables, CurrentLanguageThenEnglishThenTheKey) {
  write("en", "\"both\" = \"Both\";\n\"only_en\" = \"English only\";\n\"same\" = \"Same in English\";\n");
  write("de", "\"both\" = \"Beide\";\n\"same\" = \"same\";\n");
  Localization l10n(root_.path(), "de_DE");
  EXPECT_EQ(l10n.language(), "de");
  EXPECT_EQ(l10n.localized("both"), "Beide");
  EXPECT_EQ(l10n.localized("only_en"), "English only");
  EXPECT_EQ(l10n.localized("nowhere"), "nowhere");
  // A translation that gives back the key counts as none.
  EXPECT_EQ(l10n.localized("same"), "Same in English");
}

// With no English folder at all, construction still works and a key missing from the German table
// comes back as itself.
TEST_F(LocalizationTables, MissingEnglishTableGivesTheKey) {
  write("de", "\"both\" = \"Beide\";\n");
  Localization l10n(root_.path(), "de");
  EXPECT_EQ(l10n.localized("both"), "Beide");
  EXPECT_EQ(l10n.localized("only_en"), "only_en");
}

TEST_F(LocalizationTables, BrokenTableFallsBackToEnglish) {
  write("en", "\"both\" = \"Both\";\n");
  // The fault comes after "Beide" has been read, yet the whole table is dropped: "both" is
  // answered in English, not from the part that was parsed.
  write("de", "\"both\" = \"Beide\"\n\"x\" = \"y\";\n");  // missing ';'
  Localization l10n(root_.path(), "de");
  EXPECT_EQ(l10n.localized("both"), "Both");
}

TEST(LocalizableTableFormat, EscapesCommentsAndErrors) {
  const QByteArray text =
      "/* block\n comment */\n// line comment\n\"quote\" = \"say \\\"hi\\\"\";\n"
      "\"multi\"=\"a\\nb\\tc\\\\\";  \"uni\" = \"\\u00e9t\\u00E9\";\n\"utf8\" = \"首页\";\n";
  QString error;
  const auto table = LocalizableTable::parse(text, &error);
  ASSERT_TRUE(table) << error.toStdString();
  EXPECT_EQ(table->value("quote"), "say \"hi\"");
  EXPECT_EQ(table->value("multi"), "a\nb\tc\\");
  EXPECT_EQ(table->value("uni"), QString::fromUtf8("été"));
  EXPECT_EQ(table->value("utf8"), QString::fromUtf8("首页"));

  struct Bad {
    QByteArray text;
    QString where;
  };
  // Lines are counted from 1, and the message names the line where parsing stopped. In the first
  // text the newline after the first entry moves the count to 2, where a string stands in place of
  // the equals sign.
  const Bad bad[] = {
      {"\"a\" = \"b\";\n\"c\" \"d\";", "line 2: expected '='"},
      {"\"a\" = \"b", "line 1: unterminated string"},
      {"\"a\" = \"b\" \"c\" = \"d\";", "line 1: expected ';'"},
      {"/* open", "line 1: unterminated comment"},
      {"\"a\" = \"\\q\";", "line 1: unknown escape \\q"},
  };
  for (const Bad& b : bad) {
    QString e;
    EXPECT_FALSE(LocalizableTable::parse(b.text, &e)) << b.text.constData();
    EXPECT_EQ(e, b.where) << b.text.constData();
  }
}

TEST(LanguageMatching, LocaleNamesToTableFolders) {
  const QStringList available{"de", "en", "zh-Hans"};
  struct Case {
    QString requested;
    QString expected;
  };
  // The request is narrowed until a folder fits: "de_DE.UTF-8" loses its encoding and region and
  // finds "de". There is no plain "zh" folder, so "zh_CN" has to be led to "zh-Hans". Names
  // without a language, and languages without a table such as French, end at English.
  const Case cases[] = {
      {"C", "en"},         {"POSIX", "en"},     {"", "en"},           {"de", "de"},
      {"de_AT", "de"},     {"de-DE", "de"},     {"zh_CN", "zh-Hans"}, {"zh-Hans-CN", "zh-Hans"},
      {"fr_FR", "en"},     {"de_DE.UTF-8", "de"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Localization::matchLanguage(c.requested, available), c.expected) << c.requested.toStdString();
}

TEST(ShippedTables, ParseAndEnglishIsComplete) {
  // The ":/" prefix is Qt's resource system, so these are the tables built into the binary and not
  // files on disk.
  const QStringList languages = Localization::availableLanguages(":/");
  ASSERT_TRUE(languages.contains("en"));
  ASSERT_GE(languages.size(), 2) << "a second language keeps the fallback honest";
  QString error;
  const auto english = LocalizableTable::load(":/en.lproj/Localizable.strings", &error);
  ASSERT_TRUE(english) << error.toStdString();
  for (const QString& lang : languages) {
    const auto table = LocalizableTable::load(":/" + lang + ".lproj/Localizable.strings", &error);
    ASSERT_TRUE(table) << error.toStdString();
    // The check runs one way. English is the last table tried, so a key it lacks would show up raw
    // in every language without its own entry. Other tables may lack keys, since English fills in.
    for (const QString& key : table->keys())
      EXPECT_TRUE(english->value(key)) << lang.toStdString() << " has a key English lacks: " << key.toStdString();
  }
  // Keys are matched letter by letter, so these spellings are fixed by the code that looks them
  // up.
  for (const char* key : {"request_timed_out", "male", "age_flow", "perfer_not_to_say", "nonBinary", "loading",
                          "wait_a_moment", "guide2_subtitle", "text_tip5", "favourite_features_swap_gender"})
    EXPECT_TRUE(english->value(key)) << key;

  Localization zh(":/", "zh_CN");
  EXPECT_EQ(zh.language(), "zh-Hans");
  EXPECT_EQ(zh.localized("save"), QString::fromUtf8("保存"));
  // A key can be answered in English even while the language is Chinese.
  EXPECT_EQ(zh.localized("age_flow"), english->value("age_flow"));
}

TEST(SharedLocalization, LanguageOfTheRunFromTheEnvironment) {
  // Each test runs in its own process, so the shared tables are made here first.
  const ScopedEnvironment language("PELLORA_LANGUAGE", "zh-Hans");
  EXPECT_EQ(Localization::shared().language(), "zh-Hans");
  EXPECT_EQ(localized("request_timed_out"), QString::fromUtf8("请求超时，请重试。"));
  // The fallback works for the shared tables too: this text comes out in English in a Chinese run.
  EXPECT_EQ(localized("choose_target_age"), "Choose the target age");
  EXPECT_EQ(localized("no_such_key"), "no_such_key");
}

// ---- screen metrics -------------------------------------------------------------

TEST(ScreenMetrics, FollowTheDeviceProfile) {
  platform::DeviceProfile p;
  p.pointSize = QSize(390, 844);
  p.scale = 3;
  p.safeArea = QMargins(0, 47, 0, 34);
  platform::DeviceProfile::setCurrentForTesting(p);
  EXPECT_EQ(UtilsStore::screenWidth(), 390);
  EXPECT_EQ(screenHeight(), 844);
  EXPECT_EQ(UtilsStore::screenScale(), 3);
  EXPECT_EQ(UtilsStore::statusBarHeight(), 47);
  // The safe area's top margin counts as the status bar, and the top bar adds 44 below it: 47 + 44
  // = 91. Without insets it is 20 + 44 = 64.
  EXPECT_EQ(UtilsStore::topBarHeight(), 91);
  EXPECT_EQ(UtilsStore::bottomSafeInset(), 34);
  EXPECT_EQ(UtilsStore::bottomExtraHeight(), 20);
  // The tab bar is 69 plus the bottom inset: 69 + 34 = 103 here and 69 + 0 = 69 on the phone
  // without insets. The bottom extra of 20 is not part of the sum.
  EXPECT_EQ(UtilsStore::tabBarHeight(), 103);

  // A phone without insets: the status bar's usual 20 and no bottom extra. Nothing read
  // above stays locked in.
  p.safeArea = QMargins();
  p.pointSize = QSize(375, 667);
  platform::DeviceProfile::setCurrentForTesting(p);
  EXPECT_EQ(UtilsStore::screenWidth(), 375);
  EXPECT_EQ(UtilsStore::statusBarHeight(), 20);
  EXPECT_EQ(UtilsStore::topBarHeight(), 64);
  EXPECT_EQ(UtilsStore::bottomSafeInset(), 0);
  EXPECT_EQ(UtilsStore::bottomExtraHeight(), 0);
  EXPECT_EQ(UtilsStore::tabBarHeight(), 69);
  // The current profile is shared state, so it is put back for whatever runs next.
  platform::DeviceProfile::resetForTesting();
}

TEST(ThemeColours, HexValues) {
  // This green is close to the gradient's second colour but not equal to it: B8F75A here, B8F95B
  // there. One cannot stand in for the other.
  EXPECT_EQ(UtilsStore::themeGreenColor(), QColor(0xB8, 0xF7, 0x5A));
  const QList<QColor> g = UtilsStore::themeGradientColors();
  ASSERT_EQ(g.size(), 2);
  EXPECT_EQ(g[0], QColor(0xFC, 0xAD, 0x94));
  EXPECT_EQ(g[1], QColor(0xB8, 0xF9, 0x5B));
  const QList<QColor> f = UtilsStore::fadeWhiteColors();
  ASSERT_EQ(f.size(), 3);
  EXPECT_EQ(f[0].alpha(), 0);
  EXPECT_EQ(f[1], QColor(Qt::white));
  EXPECT_EQ(f[2].alpha(), 0);
}

// ---- inset label ------------------------------------------------------------------

// A label whose plain text size is fixed, as the platform would measure it.
class FixedPlainLabel : public EdgeLabel {
 protected:
  // A fixed size takes fonts out of the sum, so the expected result can be given in exact numbers.
  QSize plainSizeHint() const override { return QSize(30, 14); }
};

TEST(EdgeLabel, SizeIsThePlainSizeGrownByTheInsets) {
  FixedPlainLabel label;
  label.setText("HOT");
  label.setInsets(2, 8, 2, 8);
  // The arguments run top, left, bottom, right. Width grows by 8 + 8 from 30 to 46, height by 2 +
  // 2 from 14 to 18.
  EXPECT_EQ(label.sizeHint(), QSize(46, 18));

  EdgeLabel real;
  real.setText("Coming soon");
  // The plain size is read before the insets are set, because afterwards the hint includes them.
  const QSize plain = real.sizeHint();
  real.setInsets(2, 8, 2, 8);
  EXPECT_EQ(real.sizeHint(), plain + QSize(16, 4));
  real.resize(real.sizeHint());
  EXPECT_EQ(real.contentsRect(), QRect(8, 2, plain.width(), plain.height()));
  // The wrapping width is what the insets leave over, not the full width of the label.
  EXPECT_EQ(real.preferredMaxLayoutWidth(), plain.width());
}

TEST(EdgeLabel, EmptyTextDoesNotGrowAtEachLayoutPass) {
  EdgeLabel label;
  label.setInsets(2, 8, 2, 8);
  for (int pass = 0; pass < 3; ++pass) {
    // A layout gives a widget at least one pixel, so the label becomes 1 by 4 though its hint has
    // no width. The hint must not build on that current size, or it would grow with each pass.
    label.resize(label.sizeHint().expandedTo(QSize(1, 1)));
    EXPECT_EQ(label.sizeHint(), QSize(0, 4)) << "pass " << pass;
  }
}

// ---- layout helpers ---------------------------------------------------------------

TEST(UtilsZTGet, InsetsHoldAcrossParentResizes) {
  QWidget parent;
  parent.resize(200, 100);
  // Qt holds back the resize event of a hidden widget until it is shown, so the parent is shown
  // before any resize has to reach the child.
  parent.show();
  auto* child = new QWidget(&parent);
  child->setGeometry(0, 30, 10, 20);
  UtilsZTGet::horizontalInsets(child, 15);
  // 200 - 15 - 15 leaves a width of 170. The vertical position and height are left as they were.
  EXPECT_EQ(child->geometry(), QRect(15, 30, 170, 20));
  UtilsZTGet::verticalInsets(child, 10);
  EXPECT_EQ(child->geometry(), QRect(15, 10, 170, 80));
  parent.resize(300, 60);
  // Both axes follow the parent with no further call: 300 - 30 = 270 wide and 60 - 20 = 40 high.
  EXPECT_EQ(child->geometry(), QRect(15, 10, 270, 40));
  UtilsZTGet::horizontalInsets(child, 0);  // set again: replaced
  // Replacing the horizontal inset leaves the vertical one of 10 in force.
  EXPECT_EQ(child->geometry(), QRect(0, 10, 300, 40));
}

}  // namespace
